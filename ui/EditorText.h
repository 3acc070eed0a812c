#pragma once
// Small text helper of the editor's preview.

#include <QString>

namespace EditorText {

// The text without spaces and tabs at its start and end; every other character (line breaks
// included) stays.
QString TrimBlanks(const QString &text);

}   // namespace EditorText
