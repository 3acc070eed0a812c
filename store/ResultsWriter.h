#pragma once
// Writes imported rows into RaceRecords of a results file in one transaction: the two
// optional columns where missing, all rows deleted when replacing, the rows inserted with
// their text as it is (only a NUL character is dropped), race identifiers where the rows lack
// them, then TagDD and JahrYY as the shared opening steps derive them. The INSERT is prepared
// once and bound again for each row (ResultsRowInserter). Where the table keeps the bound
// texts as they are (ResultsTableTraits), race identifiers of rows that name none, and TagDD
// and JahrYY, are given as the rows are written, the same values the passes over the written
// rows would give. On any error the transaction is rolled back and the file holds what it held
// before.

#include "store/AbsDatabase.h"
#include "store/RaceIdAssigner.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ResultsRowInserter;

namespace ResultsWriter {

// Computations run on the written rows in the same transaction, given the largest rowid of
// RaceRecords before them; an EABSError raised there rolls the whole import back.
using AfterInsert = std::function<void(ABSDatabase &database, qint64 lastRowBefore)>;

// One import written piece by piece in one transaction, so that the rows of a file never
// need to be in memory all at once. Race identifiers are given at the end, in the file, as
// Write gives them; then the computations run. Rolled back unless Finish succeeded.
class Session
{
public:
    Session(QString resultsPath, bool replace, AfterInsert afterInsert = {});
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Each returns the empty text, or the German reason (the engine's text included); after
    // a failure the transaction is rolled back and further calls fail at once. rowsNameRaces:
    // some rows may come with a RaceID of their own.
    QString Begin(bool rowsNameRaces);
    QString Append(const std::vector<RaceRecords::RowValues> &rows);
    QString Finish();

    bool Begun() const { return m_begun; }

private:
    QString failed(const std::exception &error);
    void close();
    // Learns the races and identifiers select gives (columns Lauf, RaceID).
    void knowRaces(const SqlStatement &select, RaceIdAssigner &raceIds);
    void knowKeptRaces(RaceIdAssigner &raceIds);
    const QString &raceIdFor(const QString &race);
    void assignRaceIds();
    void deriveDayAndYear();

    QString m_path;
    bool m_replace;
    AfterInsert m_afterInsert;
    ABSDatabase m_database;
    std::unique_ptr<ABSQuery> m_query;
    std::unique_ptr<ResultsRowInserter> m_inserter;
    // Race identifiers given while writing (all rows lack their own); else by a pass at the end.
    bool m_raceIdsWhileWriting = false;
    RaceIdAssigner m_raceIds;
    // The races of the last rows and their identifiers: a file mostly holds a few races, their
    // rows in runs or taking turns.
    std::array<std::pair<QString, QString>, 8> m_recentRaces;
    size_t m_nextRecentRace = 0;
    qint64 m_lastRowBefore = 0;   // rows of this import have a rowid above this
    bool m_begun = false;
    QString m_error;
};

// Empty on success, else the German reason (the engine's text included).
QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int done, int total)> &progress = {}, const AfterInsert &afterInsert = {});

}   // namespace ResultsWriter
