#pragma once
// One row of RaceRecords as values, and the reading of rows in print order. A print run, a
// web export or a server request works on a list of these instead of a cursor: a row can be
// handed to any thread, and nothing moves while a page is made from it.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ABSQuery;

// The column names of a list of rows, shared by all rows read together.
struct ResultColumns
{
    QStringList names;
    QHash<QString, int> exact;   // each name as it stands to its place in names
    QHash<QString, int> index;   // lower-case name to its place in names

    explicit ResultColumns(QStringList columnNames);
    int indexOf(const QString &column) const;   // without regard to case; -1 when absent
};

struct ResultRow
{
    std::shared_ptr<const ResultColumns> columns;
    QStringList values;   // in the order of columns->names; NULL as empty text

    // A column's value, the column named without regard to case; empty when there is none.
    QString value(const QString &column) const;
    bool hasColumn(const QString &column) const;
};

using ResultRows = std::vector<ResultRow>;

namespace ResultRowReader {

// Which rows a reading returns (for instance CertificateSelection::MatchesValues on AthleteID
// and Lauf); none: every row.
using RowFilter = std::function<bool(const ResultRow &row)>;

// Every row of an open query, from its first row on, in the query's order. The query is left
// after its last row.
ResultRows FromQuery(ABSQuery &query);

// The rows of a results file in print order, as the certificate outputs see them: the two
// optional columns added and TagDD/JahrYY derived where missing (the preparation every output
// makes), read on a connection of its own that is closed again before returning, so it never
// disturbs the program's own connections. A row is returned when the filter takes it.
// Engine errors raise EABSError; a file without rows gives an empty list.
ResultRows ReadInPrintOrder(const QString &resultsPath, const RowFilter &filter = {});

}   // namespace ResultRowReader
