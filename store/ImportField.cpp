/*
 * Translates import fields into column names and German labels and finds a field by its column
 * name. All three functions share one table in which an entry's position is the field's number, so
 * a new field needs its entry at the matching place.
 */
#include "store/ImportField.h"

#include <array>

namespace ImportFields {

namespace {
struct FieldNames
{
    const char *column;
    const char *label;
};
// In the order of ImportField, RaceID first.
constexpr std::array<FieldNames, ImportFieldCount> kNames = {{
    {"RaceID", "Lauf-Nr."},
    {"AthleteID", "Startnr."},
    {"Name", "Name"},
    {"Vorname", "Vorname"},
    {"Verein", "Verein"},
    {"Lauf", "Lauf"},
    {"WbTitel", "Lauf (Kurztitel)"},
    {"Strecke", "Strecke"},
    {"AK", "AK"},
    {"Leistung", "Leistung"},
    {"Platz", "Platz"},
    {"AKPlatz", "AK-Platz"},
    {"Wettkampf", "Wettkampf"},
    {"Ort", "Ort"},
    {"Datum", "Datum"},
    {"Geschlecht", "Geschlecht"},
    {"Jahrgang", "Jahrgang / Geburtsdatum"},
}};
}   // namespace

QString ColumnName(ImportField field)
{
    // None is -1 and would index in front of the table.
    if (field == ImportField::None)
        return QString();
    return QString::fromLatin1(kNames[size_t(Index(field))].column);
}

QString Label(ImportField field)
{
    if (field == ImportField::None)
        return QStringLiteral("(nicht importieren)");
    return QString::fromUtf8(kNames[size_t(Index(field))].label);
}

ImportField FromColumnName(const QString &name)
{
    // Searches the fields that are only read as well, so "geschlecht" is found too.
    for (int i = 0; i < ImportFieldCount; ++i) {
        if (name.compare(QLatin1String(kNames[size_t(i)].column), Qt::CaseInsensitive) == 0)
            return AtIndex(i);
    }
    return ImportField::None;
}

}   // namespace ImportFields
