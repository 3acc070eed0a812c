#pragma once
// The columns of RaceRecords that an imported file can fill, in the order of the INSERT
// (RaceRecords::RowValues), and their German labels for the import dialog.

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
    Datum
};

constexpr int ImportFieldCount = 15;   // RaceID .. Datum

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

// The column of RaceRecords ("AthleteID"); empty for None.
QString ColumnName(ImportField field);
// The label shown in the import dialog ("Startnr."; "(nicht importieren)" for None).
QString Label(ImportField field);
// The field whose column name is name (case-insensitive); None when there is none.
ImportField FromColumnName(const QString &name);

}   // namespace ImportFields
