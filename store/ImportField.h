#pragma once
// The columns of RaceRecords that an imported file can fill, in the order of the INSERT
// (RaceRecords::RowValues), then the fields an import reads only to compute from (sex and
// birth year), and their German labels for the import dialog.

#include <QString>
#include <QStringList>

enum class ImportField {
    None = -1,   // the column is not imported
    RaceID = 0,
    AthleteID,
    Name,
    Vorname,
    Verein,
    Lauf,
    WbTitel,
    Strecke,
    AK,
    Leistung,
    Platz,
    AKPlatz,
    Wettkampf,
    Ort,
    Datum,
    Geschlecht,   // sex, read for the age class, not stored
    Jahrgang      // birth year or birth date, read for the age class, not stored
};

constexpr int StoredFieldCount = 15;   // RaceID .. Datum: the columns of RaceRecords::RowValues
constexpr int ImportFieldCount = 17;   // with Geschlecht and Jahrgang

namespace ImportFields {

// Position of the field in RaceRecords::RowValues (RaceID = 0); None has none.
inline int Index(ImportField field)
{
    return int(field);
}
inline ImportField AtIndex(int index)
{
    return ImportField(index);
}

// True for the fields that are columns of RaceRecords (RaceID .. Datum).
inline bool IsStored(ImportField field)
{
    return field != ImportField::None && Index(field) < StoredFieldCount;
}

// The column of RaceRecords ("AthleteID"), or the field's name for the fields read only
// ("Geschlecht", "Jahrgang"); empty for None.
QString ColumnName(ImportField field);
// The label shown in the import dialog ("Startnr."; "(nicht importieren)" for None).
QString Label(ImportField field);
// The field whose column name is name (case-insensitive); None when there is none.
ImportField FromColumnName(const QString &name);

}   // namespace ImportFields
