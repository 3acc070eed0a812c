#include "store/ResultsWriter.h"

#include "store/AbsDatabase.h"
#include "store/ImportField.h"
#include "store/QOMMySQLTools.h"
#include "store/RaceIdAssigner.h"

#include <QDir>
#include <QFileInfo>

namespace ResultsWriter {

namespace {
const QString kLastRow = QStringLiteral("SELECT MAX(rowid) AS Last FROM RaceRecords");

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

Session::Session(QString resultsPath, bool replace)
    : m_path(std::move(resultsPath)), m_replace(replace), m_database(QStringLiteral("ImportDB")),
      m_query(std::make_unique<ABSQuery>(m_database))
{
    m_database.SetDatabaseFileName(m_path);
}

Session::~Session()
{
    if (m_database.InTransaction()) {
        try {
            m_database.Rollback();
        } catch (...) {}
    }
    m_query.reset();
    m_database.Close();
}

QString Session::failed(const std::exception &error)
{
    try {
        m_database.Rollback();
    } catch (...) {}
    m_query.reset();
    m_database.Close();
    const QString text = dynamic_cast<const ELorbeerblatt *>(&error)
        ? static_cast<const ELorbeerblatt &>(error).message()
        : QString::fromLocal8Bit(error.what());
    m_error = QStringLiteral("Die Ergebnisse konnten nicht in „%1“ geschrieben werden, nichts wurde importiert: %2")
                  .arg(QFileInfo(m_path).fileName(), text);
    return m_error;
}

QString Session::Begin()
{
    if (!QFileInfo(m_path).isFile())
        return m_error = QStringLiteral("Die Ergebnisdatei %1 gibt es nicht; nichts wurde importiert.")
                             .arg(QDir::toNativeSeparators(m_path));
    try {
        m_database.StartTransaction();
        m_sql.RunSql(*m_query, TQOMMySQLTools::ModeExecute, RaceRecords::AddWbTitel);
        m_sql.RunSql(*m_query, TQOMMySQLTools::ModeExecute, RaceRecords::AddStrecke);
        if (m_replace)
            m_sql.RunSql(*m_query, TQOMMySQLTools::ModeExecute, RaceRecords::DeleteAll);
        if (m_sql.RunSql(*m_query, TQOMMySQLTools::ModeOpen, kLastRow))
            m_firstNewRow = m_query->FieldByName(QStringLiteral("Last")).AsString().toLongLong();
        m_begun = true;
    } catch (const std::exception &error) {
        return failed(error);
    }
    return QString();
}

QString Session::Append(const std::vector<RaceRecords::RowValues> &rows)
{
    if (!m_error.isEmpty())
        return m_error;
    try {
        for (size_t first = 0; first < rows.size(); first += RowsPerStatement)
            m_sql.RunSql(*m_query, TQOMMySQLTools::ModeExecute, InsertKeepingText(rows, first, RowsPerStatement));
    } catch (const std::exception &error) {
        return failed(error);
    }
    return QString();
}

void Session::assignRaceIds()
{
    // Identifiers for rows without one: those of the file's races first (in the file's
    // order), then those of the races the results file kept, then new ones.
    RaceIdAssigner raceIds;
    const QString after = QString::number(m_firstNewRow);
    const auto know = [this, &raceIds](const QString &select) {
        if (!m_sql.RunSql(*m_query, TQOMMySQLTools::ModeOpen, select))
            return;
        for (; !m_query->Eof(); m_query->Next())
            raceIds.Know(m_query->FieldByName(QStringLiteral("Lauf")).AsString(),
                         m_query->FieldByName(QStringLiteral("RaceID")).AsString());
    };
    know(QStringLiteral("SELECT Lauf, RaceID FROM RaceRecords WHERE rowid > %1 AND RaceID <> '' "
                        "GROUP BY Lauf, RaceID ORDER BY MIN(rowid)")
             .arg(after));
    know(QStringLiteral("SELECT DISTINCT Lauf, RaceID FROM RaceRecords WHERE rowid <= %1").arg(after));

    std::vector<QString> missing;
    if (m_sql.RunSql(*m_query, TQOMMySQLTools::ModeOpen,
                     QStringLiteral("SELECT Lauf FROM RaceRecords WHERE rowid > %1 AND (RaceID IS NULL OR RaceID = '') "
                                    "GROUP BY Lauf ORDER BY MIN(rowid)")
                         .arg(after))) {
        for (; !m_query->Eof(); m_query->Next())
            missing.push_back(m_query->FieldByName(QStringLiteral("Lauf")).AsString());
    }
    for (const QString &race : missing) {
        QString update = QStringLiteral("UPDATE RaceRecords SET RaceID = ");
        appendLiteral(update, raceIds.For(race));
        update += QStringLiteral(" WHERE rowid > %1 AND (RaceID IS NULL OR RaceID = '') AND Lauf = ").arg(after);
        appendLiteral(update, race);
        m_sql.RunSql(*m_query, TQOMMySQLTools::ModeExecute, update);
    }
}

QString Session::Finish()
{
    if (!m_error.isEmpty())
        return m_error;
    try {
        assignRaceIds();
        RaceRecords::DeriveDayAndYearWhereMissing(m_sql, *m_query);
        m_database.Commit();
    } catch (const std::exception &error) {
        return failed(error);
    }
    m_query.reset();
    m_database.Close();
    return QString();
}

QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int, int)> &progress)
{
    Session session(resultsPath, replace);
    QString reason = session.Begin();
    const int total = int(rows.size());
    std::vector<RaceRecords::RowValues> piece;
    for (size_t first = 0; reason.isEmpty() && first < rows.size(); first += ProgressStep) {
        const size_t end = qMin(rows.size(), first + ProgressStep);
        piece.assign(std::make_move_iterator(rows.begin() + qsizetype(first)),
                     std::make_move_iterator(rows.begin() + qsizetype(end)));
        reason = session.Append(piece);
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
