#pragma once
// The per-element choice of what an empty placeholder value does ("Leere Platzhalter: ganze
// Zeile weglassen" or "nur den Platzhalter weglassen"), kept among the template's extras under
// the element's name and the key "LeerePlatzhalter". An element without the extra keeps the
// rule that an empty value empties its whole text.

#include "certificate/Placeholders.h"
#include "store/ElementTable.h"
#include "store/TemplateExtras.h"

#include <QMap>
#include <array>

namespace EmptyValueRules {

using Rules = std::array<Placeholders::EmptyValues, TextElementCount>;

inline const QString Key = QStringLiteral("LeerePlatzhalter");
// The stored value of "nur den Platzhalter weglassen"; the whole-text rule is stored as no extra.
inline const QString DropPlaceholderValue = QStringLiteral("Platzhalter");

// The rule of each element (in catalogue order) from the extras of a template.
Rules FromExtras(const TemplateExtras &extras);
// The rules of the template file; every element keeps the whole-text rule when the file cannot
// be read (the command that needs the file then says so itself).
Rules Read(const QString &templatePath);
// The changes that store rules with TemplateExtras::write.
QMap<TemplateExtras::Key, QString> Changes(const Rules &rules);

// Whether a filled text vanished because of an empty value: the element had something to
// print and printed nothing.
inline bool Vanished(const QString &content, const QString &filled)
{
    return !content.isEmpty() && filled.isEmpty();
}

// "Auf 3 Urkunden fehlt ein Text, weil ein Platzhalter leer ist."
QString VanishedText(int certificates);

}   // namespace EmptyValueRules
