/*
 * Changes a column mapping by header name and explains the finished mapping in the import summary.
 * Both functions look up an override with findHeader, so Describe finds the same column that
 * ApplyOverrides set. Describe does not change the mapping; it analyses the header again to learn
 * which columns lost a field to another.
 */
#include "store/ImportMappingReport.h"

#include "store/ColumnMapping.h"

namespace ImportMappingReport {

namespace {
// Looks through all columns for the exact text before it compares normalised names, so a header
// typed exactly wins over an earlier column that only normalises to the same name. Among equal
// headers the first is taken; -1 means none.
int findHeader(const QStringList &header, const QString &name)
{
    const QString wanted = name.trimmed();
    for (int c = 0; c < header.size(); ++c) {
        if (header.at(c).trimmed() == wanted)
            return c;
    }
    const QString normalised = ColumnMapping::Normalise(wanted);
    for (int c = 0; c < header.size(); ++c) {
        if (ColumnMapping::Normalise(header.at(c)) == normalised)
            return c;
    }
    return -1;
}
}   // namespace

QString ApplyOverrides(const QStringList &header, const std::vector<std::pair<QString, ImportField>> &overrides,
                       QVector<ImportField> &mapping)
{
    // Gives every header column an entry, so that mapping[column] below is in range even when the
    // mapping came in empty or short.
    mapping.resize(header.size(), ImportField::None);
    for (const auto &[name, field] : overrides) {
        const int column = findHeader(header, name);
        if (column < 0)
            return QStringLiteral("Die Kopfzeile der Datei hat keine Spalte „%1“ (sie hat: %2); nichts wurde "
                                  "importiert.")
                .arg(name, header.join(QStringLiteral(", ")));
        // A field is filled from one column, so it is cleared elsewhere first: with Platz on
        // column 0 and an override putting it on column 3, column 0 becomes None. Overrides run in
        // order, so a later one can take a field from an earlier one.
        if (field != ImportField::None) {
            for (ImportField &other : mapping) {
                if (other == field)
                    other = ImportField::None;
            }
        }
        mapping[column] = field;
    }
    return QString();
}

void Describe(const QStringList &header, const QVector<ImportField> &mapping,
              const std::vector<std::pair<QString, ImportField>> &overrides, ImportSummary &summary)
{
    QVector<bool> skippedOnPurpose(header.size(), false);
    for (const auto &[name, field] : overrides) {
        if (const int column = findHeader(header, name); column >= 0 && field == ImportField::None)
            skippedOnPurpose[column] = true;
    }
    const ColumnMapping::MappingGuess guess = ColumnMapping::Analyse(header);
    for (int f = 0; f < ImportFieldCount; ++f) {
        const ImportField field = ImportFields::AtIndex(f);
        const int column = ColumnMapping::ColumnOf(mapping, field);
        if (column < 0)
            continue;
        ImportColumnUse use {field, header.value(column), QString()};
        for (const ColumnMapping::PassedOver &lost : guess.passedOver) {
            // The guess knows nothing of later changes to the mapping. A lost column is named only
            // where the guessed winner still has the field and the loser is still not imported; of
            // several, the last is kept.
            if (lost.field == field && lost.chosenColumn == column && mapping.value(lost.column) == ImportField::None)
                use.passedOver = header.value(lost.column);
        }
        summary.columns.push_back(use);
    }
    if (!mapping.contains(ImportField::Platz) && !mapping.contains(ImportField::Leistung))
        summary.warnings << QStringLiteral("Die Datei hat weder eine Spalte für den Platz noch eine für die Zeit: "
                                           "Teilnehmer im Ziel und ohne Zieleinlauf sind nicht zu unterscheiden, alle "
                                           "wurden importiert.");
    for (int c = 0; c < header.size(); ++c) {
        if (mapping.value(c) != ImportField::None || skippedOnPurpose.at(c)
            || !ColumnMapping::LooksLikePlaceTimeOrName(header.at(c)))
            continue;
        summary.warnings << QStringLiteral("Die Spalte „%1“ sieht nach Platz, Zeit oder Name aus, wurde aber nicht "
                                           "importiert.")
                                .arg(header.at(c));
    }
}

}   // namespace ImportMappingReport
