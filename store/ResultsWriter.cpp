#include "store/ResultsWriter.h"

#include "store/ImportComputations.h"
#include "store/RaceIdAssigner.h"

#include <QDir>
#include <QFileInfo>

namespace ResultsWriter {

namespace {
// The row as it is stored: a NUL character ends the text for many readers of the file, so it
// is dropped, as it always was.
RaceRecords::RowValues withoutNul(RaceRecords::RowValues row)
{
    for (QString &value : row) {
        if (value.contains(QChar(0)))
            value.remove(QChar(0));
    }
    return row;
}

constexpr size_t ProgressStep = 1000;
}   // namespace

Session::Session(QString resultsPath, bool replace, AfterInsert afterInsert)
    : m_path(std::move(resultsPath)), m_replace(replace), m_afterInsert(std::move(afterInsert)),
      m_database(QStringLiteral("ImportDB")), m_query(std::make_unique<ABSQuery>(m_database))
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
        RaceRecords::AddOptionalColumns(*m_query);
        if (m_replace)
            TQOMMySQLTools::RunSql(*m_query, TQOMMySQLTools::ModeExecute, RaceRecords::DeleteAll);
        m_lastRowBefore = ImportComputations::LastRowId(m_database);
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
        for (const RaceRecords::RowValues &row : rows)
            TQOMMySQLTools::RunSql(*m_query, TQOMMySQLTools::ModeExecute,
                                   RaceRecords::InsertStatement(withoutNul(row)));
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
    const QVariantList after = {m_lastRowBefore};
    const auto know = [this, &raceIds](const SqlStatement &select) {
        if (!TQOMMySQLTools::RunSql(*m_query, TQOMMySQLTools::ModeOpen, select))
            return;
        for (; !m_query->Eof(); m_query->Next())
            raceIds.Know(m_query->FieldByName(QStringLiteral("Lauf")).AsString(),
                         m_query->FieldByName(QStringLiteral("RaceID")).AsString());
    };
    know({QStringLiteral("SELECT Lauf, RaceID FROM RaceRecords WHERE rowid > ? AND RaceID <> '' "
                         "GROUP BY Lauf, RaceID ORDER BY MIN(rowid)"),
          after});
    know({QStringLiteral("SELECT DISTINCT Lauf, RaceID FROM RaceRecords WHERE rowid <= ?"), after});

    std::vector<QString> missing;
    if (TQOMMySQLTools::RunSql(
            *m_query, TQOMMySQLTools::ModeOpen,
            {QStringLiteral("SELECT Lauf FROM RaceRecords WHERE rowid > ? AND (RaceID IS NULL OR RaceID = '') "
                            "GROUP BY Lauf ORDER BY MIN(rowid)"),
             after})) {
        for (; !m_query->Eof(); m_query->Next())
            missing.push_back(m_query->FieldByName(QStringLiteral("Lauf")).AsString());
    }
    for (const QString &race : missing)
        TQOMMySQLTools::RunSql(
            *m_query, TQOMMySQLTools::ModeExecute,
            {QStringLiteral("UPDATE RaceRecords SET RaceID = ? WHERE rowid > ? AND (RaceID IS NULL OR "
                            "RaceID = '') AND Lauf = ?"),
             {raceIds.For(race), m_lastRowBefore, race}});
}

QString Session::Finish()
{
    if (!m_error.isEmpty())
        return m_error;
    try {
        assignRaceIds();
        if (m_afterInsert)
            m_afterInsert(m_database, m_lastRowBefore);
        RaceRecords::DeriveDayAndYearWhereMissing(*m_query);
        m_database.Commit();
    } catch (const std::exception &error) {
        return failed(error);
    }
    m_query.reset();
    m_database.Close();
    return QString();
}

QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int, int)> &progress, const AfterInsert &afterInsert)
{
    Session session(resultsPath, replace, afterInsert);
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
