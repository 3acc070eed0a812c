/*
 * Writes imported rows into the results file in a single transaction, so that either all of them
 * arrive or none. A Session is used in the order Begin, Append as often as needed, Finish; Write
 * does this for a complete list of rows. The first error rolls back, closes the database and stays
 * in m_error, which later calls to Append and Finish return without writing. Rows without a RaceID
 * get one either as they are inserted or in a pass over the table in Finish, as Begin decides.
 */
#include "store/ResultsWriter.h"

#include "store/ImportComputations.h"
#include "store/RaceIdAssigner.h"
#include "store/ResultsRowInserter.h"
#include "store/ResultsTableTraits.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ResultsWriter {

namespace {
// Rows between two progress calls; all pieces share one transaction, so the number does not affect
// what a failure undoes.
constexpr size_t ProgressStep = 1000;
constexpr size_t LaufColumn = 5;   // in RaceRecords::RowValues, after RaceID, AthleteID, Name, Vorname, Verein

}   // namespace

Session::Session(QString resultsPath, bool replace, AfterInsert afterInsert)
    : m_path(std::move(resultsPath)), m_replace(replace), m_afterInsert(std::move(afterInsert)),
      m_database(QStringLiteral("ImportDB")), m_query(std::make_unique<ABSQuery>(m_database))
{
    m_database.SetDatabaseFileName(m_path);
}

// A Session given up before Finish leaves the file as it was. Nothing may be thrown from here, so
// a failing rollback is swallowed.
Session::~Session()
{
    if (m_database.InTransaction()) {
        try {
            m_database.Rollback();
        } catch (...) {}
    }
    close();
}

// The inserter and the query work on m_database and are released before it closes.
void Session::close()
{
    m_inserter.reset();
    m_query.reset();
    m_database.Close();
}

// An error during the rollback is dropped so that the message names the first cause.
QString Session::failed(const std::exception &error)
{
    try {
        m_database.Rollback();
    } catch (...) {}
    close();
    const QString text = dynamic_cast<const ELorbeerblatt *>(&error)
        ? static_cast<const ELorbeerblatt &>(error).message()
        : QString::fromLocal8Bit(error.what());
    m_error = QStringLiteral("Die Ergebnisse konnten nicht in „%1“ geschrieben werden, nichts wurde importiert: %2")
                  .arg(QFileInfo(m_path).fileName(), text);
    return m_error;
}

// rowsNameRaces must be true if any row appended later brings its own RaceID. Row 1 may lack one
// that row 500 gives for the same race, which only a pass after the last insert can see.
QString Session::Begin(bool rowsNameRaces)
{
    if (!QFileInfo(m_path).isFile())
        return m_error = QStringLiteral("Die Ergebnisdatei %1 gibt es nicht; nichts wurde importiert.")
                             .arg(QDir::toNativeSeparators(m_path));
    try {
        m_database.StartTransaction();
        // Comes before the traits are read, because they depend on which columns the table has.
        RaceRecords::AddOptionalColumns(*m_query);
        // Deleting inside the transaction lets a later failure bring the old rows back.
        if (m_replace)
            SqlRunner::RunSql(*m_query, SqlRunner::ModeExecute, RaceRecords::DeleteAll);
        // Taken after the deletion and before the first insert: from here on, a rowid above this
        // value marks a row of this import.
        m_lastRowBefore = ImportComputations::LastRowId(m_database);
        const ResultsTableTraits traits = ResultsTableTraits::Of(m_database);
        m_inserter = std::make_unique<ResultsRowInserter>(m_database, traits.dayAndYearFromBoundDate);
        // With no row naming its race, the pass at the end would know only the races the
        // results file kept, and number the others in the order they first come.
        m_raceIdsWhileWriting = !rowsNameRaces && traits.racesByBoundText;
        // The kept races must be known before the first Append asks for an identifier.
        if (m_raceIdsWhileWriting)
            knowKeptRaces(m_raceIds);
        m_begun = true;
    } catch (const std::exception &error) {
        return failed(error);
    }
    return QString();
}

// Looks through a few recently used races before asking m_raceIds. The returned reference points
// into that list and holds only until its slot is reused, so it has to be used at once.
const QString &Session::raceIdFor(const QString &race)
{
    // An empty raceId marks an unused slot; without this test a row with an empty Lauf would match
    // it.
    for (const auto &[known, raceId] : m_recentRaces) {
        if (!raceId.isEmpty() && known == race)
            return raceId;
    }
    // The race as it is stored, a NUL character dropped.
    QString stored = race;
    if (stored.contains(QChar(0)))
        stored.remove(QChar(0));
    // The slots are filled in turn, so the oldest entry gives way. It keeps the race as it came
    // in, NUL included, so that the same input is found next time.
    auto &[known, raceId] = m_recentRaces[m_nextRecentRace];
    m_nextRecentRace = (m_nextRecentRace + 1) % m_recentRaces.size();
    known = race;
    raceId = m_raceIds.For(stored);
    return raceId;
}

// Needs a successful Begin, which creates the inserter. An empty RaceID that is not assigned here
// is written empty and filled in by Finish.
QString Session::Append(const std::vector<RaceRecords::RowValues> &rows)
{
    if (!m_error.isEmpty())
        return m_error;
    try {
        for (const RaceRecords::RowValues &row : rows) {
            const bool assign = m_raceIdsWhileWriting && row[0].isEmpty();
            m_inserter->Insert(row, assign ? raceIdFor(row[LaufColumn]) : row[0]);
        }
    } catch (const std::exception &error) {
        return failed(error);
    }
    return QString();
}

void Session::knowRaces(const SqlStatement &select, RaceIdAssigner &raceIds)
{
    if (!SqlRunner::RunSql(*m_query, SqlRunner::ModeOpen, select))
        return;
    for (; !m_query->Eof(); m_query->Next())
        raceIds.Know(m_query->FieldByName(QStringLiteral("Lauf")).AsString(),
                     m_query->FieldByName(QStringLiteral("RaceID")).AsString());
}

// The limit on rowid keeps this import's rows out, so the result is the same before and after they
// are inserted.
void Session::knowKeptRaces(RaceIdAssigner &raceIds)
{
    knowRaces({QStringLiteral("SELECT DISTINCT Lauf, RaceID FROM RaceRecords WHERE rowid <= ?"), {m_lastRowBefore}},
              raceIds);
}

void Session::assignRaceIds()
{
    // Identifiers for rows without one: those of the file's races first (in the file's
    // order), then those of the races the results file kept, then new ones.
    RaceIdAssigner raceIds;
    const QVariantList after = {m_lastRowBefore};
    knowRaces({QStringLiteral("SELECT Lauf, RaceID FROM RaceRecords WHERE rowid > ? AND RaceID <> '' "
                              "GROUP BY Lauf, RaceID ORDER BY MIN(rowid)"),
               after},
              raceIds);
    knowKeptRaces(raceIds);

    // Collected completely before the updates, which run on the same query object and would end
    // the reading. Ordering by the lowest rowid numbers races as they first appear: rows B, A, B
    // give B its identifier before A.
    std::vector<QString> missing;
    if (SqlRunner::RunSql(
            *m_query, SqlRunner::ModeOpen,
            {QStringLiteral("SELECT Lauf FROM RaceRecords WHERE rowid > ? AND (RaceID IS NULL OR RaceID = '') "
                            "GROUP BY Lauf ORDER BY MIN(rowid)"),
             after})) {
        for (; !m_query->Eof(); m_query->Next())
            missing.push_back(m_query->FieldByName(QStringLiteral("Lauf")).AsString());
    }
    for (const QString &race : missing)
        SqlRunner::RunSql(*m_query, SqlRunner::ModeExecute,
                          {QStringLiteral("UPDATE RaceRecords SET RaceID = ? WHERE rowid > ? AND (RaceID IS NULL OR "
                                          "RaceID = '') AND Lauf = ?"),
                           {raceIds.For(race), m_lastRowBefore, race}});
}

void Session::deriveDayAndYear()
{
    // The rows written here hold TagDD and JahrYY already when the INSERT gave them; then only
    // the rows the file kept are left to look at.
    if (!m_inserter->DerivesDayAndYear()) {
        RaceRecords::DeriveDayAndYearWhereMissing(*m_query);
        return;
    }
    if (m_lastRowBefore > 0)
        RaceRecords::DeriveDayAndYearUpTo(*m_query, m_lastRowBefore);
}

// The order matters: m_afterInsert finds the race identifiers in place, and its changes are still
// covered by the rollback because the commit comes last.
QString Session::Finish()
{
    if (!m_error.isEmpty())
        return m_error;
    try {
        if (!m_raceIdsWhileWriting)
            assignRaceIds();
        if (m_afterInsert)
            m_afterInsert(m_database, m_lastRowBefore);
        deriveDayAndYear();
        m_database.Commit();
    } catch (const std::exception &error) {
        return failed(error);
    }
    close();
    return QString();
}

// The contents of rows are moved out, so the caller must not use them afterwards. An empty list
// still runs Begin and Finish, and with replace it empties the table.
QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int, int)> &progress, const AfterInsert &afterInsert)
{
    Session session(resultsPath, replace, afterInsert);
    // Has to look at the rows before the loop moves them away.
    const bool rowsNameRaces =
        std::any_of(rows.begin(), rows.end(), [](const RaceRecords::RowValues &row) { return !row[0].isEmpty(); });
    QString reason = session.Begin(rowsNameRaces);
    const int total = int(rows.size());
    std::vector<RaceRecords::RowValues> piece;
    for (size_t first = 0; reason.isEmpty() && first < rows.size(); first += ProgressStep) {
        const size_t end = qMin(rows.size(), first + ProgressStep);
        piece.assign(std::make_move_iterator(rows.begin() + qsizetype(first)),
                     std::make_move_iterator(rows.begin() + qsizetype(end)));
        reason = session.Append(piece);
        // For 2500 rows this reports 1000 and 2000; the full count is reported only after the
        // commit in Finish.
        if (reason.isEmpty() && progress && end < rows.size())
            progress(int(end), total);
    }
    if (reason.isEmpty())
        reason = session.Finish();
    if (reason.isEmpty() && progress)
        progress(total, total);
    return reason;
}

}   // namespace ResultsWriter
