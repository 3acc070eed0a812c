/*
 * Stores a set of rows through one connection and one transaction, so that a failing statement
 * takes back the column changes, the deletion and the inserts together. Write first collects the
 * race identifiers already in use, fills the gaps in the rows, then inserts them. The callback and
 * the day and year step work on the inserted rows before the commit. A std::exception raised on
 * the way comes back as text.
 */
#include "store/ResultsWriter.h"

#include "store/AbsDatabase.h"
#include "store/ImportComputations.h"
#include "store/ImportField.h"
#include "store/QOMMySQLTools.h"
#include "store/RaceIdAssigner.h"

#include <QDir>
#include <QFileInfo>

namespace ResultsWriter {

namespace {
const QString kExistingRaces = QStringLiteral("SELECT DISTINCT Lauf, RaceID FROM RaceRecords");

// The row as it is stored: a NUL character ends the text for many readers of the file, so it
// is dropped, as it always was.
RaceRecords::RowValues withoutNul(RaceRecords::RowValues row)
{
    // Works on a copy of the row, so the caller's rows keep their NUL characters.
    for (QString &value : row) {
        if (value.contains(QChar(0)))
            value.remove(QChar(0));
    }
    return row;
}

constexpr int RaceIdIndex = int(ImportField::RaceID);
constexpr int LaufIndex = int(ImportField::Lauf);
constexpr int ProgressStep = 1000;
}   // namespace

QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int, int)> &progress, const AfterInsert &afterInsert)
{
    if (!QFileInfo(resultsPath).isFile())
        return QStringLiteral("Die Ergebnisdatei %1 gibt es nicht; nichts wurde importiert.")
            .arg(QDir::toNativeSeparators(resultsPath));
    ABSDatabase database(QStringLiteral("ImportDB"));
    ABSQuery query(database);
    TQOMMySQLTools sql;
    database.SetDatabaseFileName(resultsPath);
    const int total = int(rows.size());
    try {
        database.StartTransaction();
        RaceRecords::AddOptionalColumns(sql, query);

        // Identifiers for rows without one: those of the file's races first, then those of
        // the races the results file keeps.
        RaceIdAssigner raceIds;
        // All rows are read before the first identifier is given out, so the order of the rows
        // does not matter here.
        for (const RaceRecords::RowValues &row : rows)
            raceIds.Know(row[LaufIndex], row[RaceIdIndex]);
        if (replace) {
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, RaceRecords::DeleteAll);
        } else if (sql.RunSql(query, TQOMMySQLTools::ModeOpen, kExistingRaces)) {
            for (; !query.Eof(); query.Next())
                raceIds.Know(query.FieldByName(QStringLiteral("Lauf")).AsString(),
                             query.FieldByName(QStringLiteral("RaceID")).AsString());
        }

        // Fills the caller's own rows; the identifiers stay in them even when the transaction is
        // rolled back later.
        for (RaceRecords::RowValues &row : rows) {
            if (row[RaceIdIndex].isEmpty())
                row[RaceIdIndex] = raceIds.For(row[LaufIndex]);
        }
        // Has to be read after the deletion and before the first insert, or the callback could not
        // tell new rows from old.
        const qint64 lastRowBefore = afterInsert ? ImportComputations::LastRowId(database) : 0;
        int done = 0;
        for (const RaceRecords::RowValues &row : rows) {
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, RaceRecords::InsertStatement(withoutNul(row)));
            // With 2500 rows this reports 1000 and 2000; the call after the commit reports 2500.
            if (progress && ++done % ProgressStep == 0)
                progress(done, total);
        }
        if (afterInsert)
            afterInsert(database, lastRowBefore);
        RaceRecords::DeriveDayAndYearWhereMissing(sql, query);
        database.Commit();
    } catch (const std::exception &error) {
        // A failing rollback is swallowed so that the first error is the one reported.
        try {
            database.Rollback();
        } catch (...) {}
        database.Close();
        const QString text = dynamic_cast<const ELorbeerblatt *>(&error)
            ? static_cast<const ELorbeerblatt &>(error).message()
            : QString::fromLocal8Bit(error.what());
        return QStringLiteral("Die Ergebnisse konnten nicht in „%1“ geschrieben werden, nichts wurde importiert: %2")
            .arg(QFileInfo(resultsPath).fileName(), text);
    }
    if (progress)
        progress(total, total);
    return QString();
}

}   // namespace ResultsWriter
