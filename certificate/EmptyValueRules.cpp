/*
 * Translates between the extras stored in a template and one rule per text element. FromExtras and
 * Changes use the same element names and key, so rules written from one come back through the
 * other.
 */
#include "certificate/EmptyValueRules.h"

#include <exception>

namespace EmptyValueRules {

Rules FromExtras(const TemplateExtras &extras)
{
    Rules rules;
    for (int e = 0; e < TextElementCount; ++e) {
        const QString name = QString::fromLatin1(ElementTable::Elements[size_t(e)].name);
        // Only the exact stored value selects DropPlaceholder; a missing or unknown value gives
        // the whole-text rule.
        rules[size_t(e)] = extras.value(name, Key) == DropPlaceholderValue ? Placeholders::EmptyValues::DropPlaceholder
                                                                           : Placeholders::EmptyValues::EmptyText;
    }
    return rules;
}

Rules Read(const QString &templatePath)
{
    try {
        return FromExtras(TemplateExtras::read(templatePath));
    } catch (const std::exception &) {
        return FromExtras(TemplateExtras());
    }
}

QMap<TemplateExtras::Key, QString> Changes(const Rules &rules)
{
    QMap<TemplateExtras::Key, QString> changes;
    for (int e = 0; e < TextElementCount; ++e) {
        const QString name = QString::fromLatin1(ElementTable::Elements[size_t(e)].name);
        // Every element gets an entry, also under the whole-text rule, so that switching back
        // replaces a choice stored earlier.
        changes.insert({name, Key},
                       rules[size_t(e)] == Placeholders::EmptyValues::DropPlaceholder ? DropPlaceholderValue
                                                                                      : QString());
    }
    return changes;
}

QString VanishedText(int certificates)
{
    // Only 1 takes the singular; 0 would read "Auf 0 Urkunden".
    return certificates == 1
        ? QStringLiteral("Auf 1 Urkunde fehlt ein Text, weil ein Platzhalter leer ist.")
        : QStringLiteral("Auf %1 Urkunden fehlt ein Text, weil ein Platzhalter leer ist.").arg(certificates);
}

}   // namespace EmptyValueRules
