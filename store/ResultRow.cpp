#include "store/ResultRow.h"

#include "store/AbsDatabase.h"
#include "store/ParallelParts.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"

ResultColumns::ResultColumns(QStringList columnNames) : names(std::move(columnNames))
{
    for (int c = 0; c < names.size(); ++c) {
        exact.insert(names[c], c);
        index.insert(names[c].toLower(), c);
    }
}

int ResultColumns::indexOf(const QString &column) const
{
    // Most lookups spell the column as the file does: found without a lower-case copy.
    const auto found = exact.constFind(column);
    if (found != exact.constEnd())
        return found.value();
    return index.value(column.toLower(), -1);
}

QString ResultRow::value(const QString &column) const
{
    if (!columns)
        return QString();
    // An unknown column gives index -1, for which QStringList::value returns an empty string, so
    // no range check is needed.
    return values.value(columns->indexOf(column));
}

bool ResultRow::hasColumn(const QString &column) const
{
    return columns && columns->indexOf(column) >= 0;
}

namespace ResultRowReader {

ResultRows FromQuery(ABSQuery &query)
{
    ResultRows rows;
    if (!query.Active())
        return rows;
    const auto columns = std::make_shared<const ResultColumns>(query.FieldNames());
    const auto columnCount = int(columns->names.size());
    rows.resize(size_t(query.RecordCount()));
    // Thousands of rows become texts in parts on all cores.
    ParallelParts::Run(rows.size(), ParallelParts::PartsFor(rows.size(), 2000), [&](size_t, size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            ResultRow &row = rows[r];
            row.columns = columns;
            row.values.reserve(columnCount);
            for (int column = 0; column < columnCount; ++column)
                row.values.append(query.FieldAt(int(r), column).AsString());
        }
    });
    // The cursor ends where reading the rows one after the other leaves it.
    for (query.First(); !query.Eof(); query.Next()) {}
    return rows;
}

ResultRows ReadInPrintOrder(const QString &resultsPath, const RowFilter &filter)
{
    // Named as the program's results connection, so a missing file is reported alike.
    ABSDatabase database(QStringLiteral("Namen"));
    ABSQuery query(database);
    ResultRows rows;
    if (RaceRecords::OpenForOutput(database, query, resultsPath))
        rows = FromQuery(query);
    query.Close();
    database.Close();
    if (!filter)
        return rows;
    ResultRows chosen;
    for (ResultRow &row : rows)
        if (filter(row))
            chosen.push_back(std::move(row));
    return chosen;
}

}   // namespace ResultRowReader
