#pragma once
// Writes imported rows into RaceRecords of a results file in one transaction: the two
// optional columns where missing, all rows deleted when replacing, the rows inserted with
// their text as it is, race identifiers where the rows lack them, then TagDD and JahrYY
// through the shared opening steps. On any error the transaction is rolled back and the file
// holds what it held before.

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"
#include "store/ResultsStore.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ResultsWriter {

// One import written piece by piece in one transaction, so that the rows of a file never
// need to be in memory all at once. Race identifiers are given at the end, in the file,
// as Write gives them. Rolled back unless Finish succeeded.
class Session
{
public:
    Session(QString resultsPath, bool replace);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Each returns the empty text, or the German reason (the engine's text included); after
    // a failure the transaction is rolled back and further calls fail at once.
    QString Begin();
    QString Append(const std::vector<RaceRecords::RowValues> &rows);
    QString Finish();

    bool Begun() const { return m_begun; }

private:
    QString failed(const std::exception &error);
    void assignRaceIds();

    QString m_path;
    bool m_replace;
    ABSDatabase m_database;
    std::unique_ptr<ABSQuery> m_query;
    TQOMMySQLTools m_sql;
    qint64 m_firstNewRow = 0;   // rows of this import have a rowid above this
    bool m_begun = false;
    QString m_error;
};

// Empty on success, else the German reason (the engine's text included).
QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int done, int total)> &progress = {});

// The INSERT of RaceRecords::InsertStatement for rows [first, first + count), one values list
// per row, each value written as a literal that keeps every character (double quotes and
// backslashes too; a NUL is dropped).
QString InsertKeepingText(const std::vector<RaceRecords::RowValues> &rows, size_t first, size_t count);

// Rows per INSERT: one statement for many rows spares the per-statement work of the seam.
constexpr size_t RowsPerStatement = 100;

}   // namespace ResultsWriter
