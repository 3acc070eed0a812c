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

void appendLiteral(QString &sql, const QString &value)
{
    sql += u'"';
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            sql += u'\\';
        else if (c.unicode() == 0)
            continue;
        sql += c;
    }
    sql += u'"';
}

constexpr int RaceIdIndex = int(ImportField::RaceID);
constexpr int LaufIndex = int(ImportField::Lauf);
constexpr int ProgressStep = 1000;
}   // namespace

QString InsertKeepingText(const std::vector<RaceRecords::RowValues> &rows, size_t first, size_t count)
{
    static const QLatin1String head("INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, "
                                    "Strecke, AK, Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES ");
    const size_t end = qMin(rows.size(), first + count);
    qsizetype size = head.size() + 2;
    for (size_t r = first; r < end; ++r) {
        size += 4 + 3 * RaceRecords::InsertColumnCount;
        for (const QString &value : rows[r])
            size += value.size();
    }
    QString sql;
    sql.reserve(size + 16);
    sql += head;
    for (size_t r = first; r < end; ++r) {
        if (r > first)
            sql += u',';
        sql += u'(';
        for (size_t i = 0; i < rows[r].size(); ++i) {
            if (i > 0)
                sql += u',';
            appendLiteral(sql, rows[r][i]);
        }
        sql += u')';
    }
    sql += u';';
    return sql;
}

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
        sql.RunSql(query, TQOMMySQLTools::ModeExecute, RaceRecords::AddWbTitel);
        sql.RunSql(query, TQOMMySQLTools::ModeExecute, RaceRecords::AddStrecke);

        // Identifiers for rows without one: those of the file's races first, then those of
        // the races the results file keeps.
        RaceIdAssigner raceIds;
        for (const RaceRecords::RowValues &row : rows)
            raceIds.Know(row[LaufIndex], row[RaceIdIndex]);
        if (replace) {
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, RaceRecords::DeleteAll);
        } else if (sql.RunSql(query, TQOMMySQLTools::ModeOpen, kExistingRaces)) {
            for (; !query.Eof(); query.Next())
                raceIds.Know(query.FieldByName(QStringLiteral("Lauf")).AsString(),
                             query.FieldByName(QStringLiteral("RaceID")).AsString());
        }

        for (RaceRecords::RowValues &row : rows) {
            if (row[RaceIdIndex].isEmpty())
                row[RaceIdIndex] = raceIds.For(row[LaufIndex]);
        }
        const qint64 lastRowBefore = afterInsert ? ImportComputations::LastRowId(database) : 0;
        int sinceProgress = 0;
        for (size_t first = 0; first < rows.size(); first += RowsPerStatement) {
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, InsertKeepingText(rows, first, RowsPerStatement));
            sinceProgress += int(RowsPerStatement);
            if (progress && sinceProgress >= ProgressStep) {
                sinceProgress = 0;
                progress(int(qMin(rows.size(), first + RowsPerStatement)), total);
            }
        }
        if (afterInsert)
            afterInsert(database, lastRowBefore);
        RaceRecords::DeriveDayAndYearWhereMissing(sql, query);
        database.Commit();
    } catch (const std::exception &error) {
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
