#pragma once
// The rows of RaceRecords as the results window shows them: read in print order with their
// rowid, one cell corrected or rows deleted, each change in its own transaction.
//
// A change names its row by rowid and by the values the window read. Between reading and
// writing, the timing software may have replaced the table (rowids are then given again to
// other athletes), so a change whose row no longer holds the values read writes nothing.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace ResultsTable {

// The shown columns, in the window's order.
enum Column {
    Lauf,
    Platz,
    AK,
    AKPlatz,
    AthleteID,
    Name,
    Vorname,
    Verein,
    Leistung,
    ColumnCount
};

// Column name in RaceRecords and the window's heading ("Startnr." for AthleteID ...).
QString FieldName(int column);
QString Title(int column);
// Whether changing the column can move the row to another place in the print order.
bool AffectsPrintOrder(int column);

struct Record
{
    qint64 rowId = 0;
    QString raceId;
    std::array<QString, ColumnCount> values;   // NULL reads as empty text
};

struct Contents
{
    std::vector<Record> records;   // in print order
    // Shown columns the table lacks (an older or foreign file): shown empty, not editable.
    std::array<bool, ColumnCount> missing {};
};

// Reads every row in print order (the print run's order, rowid last). Raises EABSError for a
// file that cannot be opened or holds no table RaceRecords; the file is not written.
Contents Read(const QString &path);

enum class Outcome {
    Written,
    RowChanged   // the row is gone or no longer holds the values read: nothing written
};

// Writes value into column of the row that still holds record's values. Raises EABSError;
// nothing is written then.
Outcome WriteValue(const QString &path, const Contents &contents, const Record &record, int column,
                   const QString &value);

// Deletes the rows, all or none. Raises EABSError; nothing is deleted then.
Outcome Delete(const QString &path, const Contents &contents, const std::vector<Record> &records);

// The number of rows in RaceRecords; -1 when the file or its table cannot be read.
int Count(const QString &path);

}   // namespace ResultsTable
