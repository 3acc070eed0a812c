#pragma once
// Placeholders in element texts: a column name in square brackets, such as "[Vorname]".
//
// The text functions serve the certificates (certificate/CertificatePage.h) and the web page
// alike.

#include <QString>
#include <functional>

// The name of the first placeholder: the text strictly between the first "[" and the first
// "]" when that "]" stands after the "[" (may be empty, may hold a further "["); otherwise empty.
QString FirstPlaceholderName(const QString &text);

namespace Placeholders {
// What an empty value does to the text it stands in, chosen per element of a template.
enum class EmptyValues {
    EmptyText,        // the whole text is emptied (the rule of every template without a choice)
    DropPlaceholder   // only the placeholder drops out, with the blank beside it
};
}   // namespace Placeholders

// Replaces the first "[name]" in text by value. A text without it comes back unchanged; an
// empty value empties the whole text, not only the placeholder, or with DropPlaceholder
// removes the placeholder together with one blank after it (or else before it).
QString ReplacePlaceholder(const QString &name, const QString &text, const QString &value,
                           Placeholders::EmptyValues empty = Placeholders::EmptyValues::EmptyText);

namespace Placeholders {

// The filling stops after this many replacements, or once the text has grown beyond
// MaxFilledLength, and keeps what it has filled so far: a value that brings back its own
// placeholder (or two values that name each other) would otherwise never end.
constexpr int MaxReplacements = 1000;
constexpr int MaxFilledLength = 64 * 1024;

// Removes leading and trailing spaces and control characters (codes up to 32).
QString TrimText(const QString &text);
// The same as a view into the text.
QStringView TrimmedView(QStringView text);

// Fills the placeholders from left to right; valueOf gives a column's value as text (empty
// when there is no such column). Names of one character give the empty value.
QString FillPlaceholders(QString content, const std::function<QString(const QString &)> &valueOf,
                         EmptyValues empty = EmptyValues::EmptyText);

// The title: its first placeholder, whatever its name, stands for the word "Urkunde".
QString FillTitle(const QString &content);

}   // namespace Placeholders
