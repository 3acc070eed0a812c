#include "store/ResultsStore.h"

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"

#include <QStringList>

namespace RaceRecords {

namespace {
const QString kColumns =
    QStringLiteral("SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, Platz, "
                   "CAST(Platz as Integer) as PlatzNr, AKPlatz, Wettkampf, Ort, Datum, TagDD, JahrYY ");
}   // namespace

const QString AddWbTitel = QStringLiteral("ALTER TABLE RaceRecords ADD (IF NOT EXISTS WbTitel VARCHAR(45));");
const QString AddStrecke = QStringLiteral("ALTER TABLE RaceRecords ADD (IF NOT EXISTS Strecke VARCHAR(10));");
const QString PrintOrderQuery =
    kColumns + QStringLiteral("FROM RaceRecords ORDER BY Lauf, AK, Strecke, PlatzNr, Leistung");
const QString IntakeOrderQuery = kColumns + QStringLiteral("FROM RaceRecords ORDER BY Lauf, PlatzNr, Leistung");
const QString DeleteAll = QStringLiteral("DELETE FROM RaceRecords");

namespace {
// The print-order column list without the sort, one row at most: raises the same errors for a
// missing table or column as the print-order query and tells whether the table holds rows.
const QString FirstRowQuery = kColumns + QStringLiteral("FROM RaceRecords LIMIT 1");
// Rows whose TagDD or JahrYY differ from the derived values (the first two and the last two
// characters of Datum). "IS NOT" treats NULL like a value and compares under the column's
// affinity, as storing would convert; BINARY keeps a column's own collation from calling two
// different texts equal.
const QString StaleCondition = QStringLiteral(" WHERE TagDD IS NOT SUBSTRING(Datum, 1, 2) COLLATE BINARY"
                                              " OR JahrYY IS NOT SUBSTRING(Datum, LENGTH(Datum)-1, 2) COLLATE BINARY");
const QString FirstStaleRowQuery =
    QStringLiteral("SELECT Datum FROM RaceRecords") + StaleCondition + QStringLiteral(" LIMIT 1");
}   // namespace

// TagDD and JahrYY derived from Datum for the rows that do not hold the derived values yet; the
// others already hold exactly what it would write.
const QString DeriveStaleDayAndYear =
    QStringLiteral("UPDATE RaceRecords SET TagDD=SUBSTRING(Datum, 1, 2), JahrYY=SUBSTRING(Datum, LENGTH(Datum)-1, 2)")
    + StaleCondition + QLatin1Char(';');

QString InsertStatement(const RowValues &values)
{
    static const QLatin1String head(
        "INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
        "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES (");
    // Cleaning is idempotent, so a value the caller cleaned stays as it is (and is not copied),
    // and one it forgot cannot close its literal.
    std::array<QString, InsertColumnCount> cleaned;
    qsizetype size = head.size() + 2 + 3 * InsertColumnCount;
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        cleaned[i] = TQOMMySQLTools::StripForSql(values[i]);
        size += cleaned[i].size();
    }
    QString sql;
    sql.reserve(size);
    sql += head;
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        sql += QLatin1Char('"');
        sql += cleaned[i];
        sql += QLatin1Char('"');
    }
    sql += QLatin1String(");");
    return sql;
}

const std::array<QString, InsertColumnCount> &InsertColumns()
{
    static const std::array<QString, InsertColumnCount> columns = {
        QStringLiteral("RaceID"),    QStringLiteral("AthleteID"), QStringLiteral("Name"),    QStringLiteral("Vorname"),
        QStringLiteral("Verein"),    QStringLiteral("Lauf"),      QStringLiteral("WbTitel"), QStringLiteral("Strecke"),
        QStringLiteral("AK"),        QStringLiteral("Leistung"),  QStringLiteral("Platz"),   QStringLiteral("AKPlatz"),
        QStringLiteral("Wettkampf"), QStringLiteral("Ort"),       QStringLiteral("Datum"),
    };
    return columns;
}

QString RowsByIdQuery(const QList<qint64> &rowIds)
{
    QStringList columns(InsertColumns().begin(), InsertColumns().end());
    QStringList ids;
    ids.reserve(rowIds.size());
    for (const qint64 id : rowIds)
        ids << QString::number(id);   // numbers only: nothing of a value reaches the statement
    return QStringLiteral("SELECT rowid AS RowId, %1 FROM RaceRecords WHERE rowid IN (%2)")
        .arg(columns.join(QStringLiteral(", ")), ids.isEmpty() ? QStringLiteral("NULL") : ids.join(QLatin1Char(',')));
}

bool DeriveAndOpen(TQOMMySQLTools &sql, ABSQuery &query, const QString &orderQuery)
{
    // An empty table stops here. The rows of a first ordered read would never be looked at, only
    // whether there are any, so that is asked without sorting and reading them all.
    if (!sql.RunSql(query, TQOMMySQLTools::ModeOpen, FirstRowQuery))
        return false;
    DeriveDayAndYearWhereMissing(sql, query);
    return sql.RunSql(query, TQOMMySQLTools::ModeOpen, orderQuery);
}

void DeriveDayAndYearWhereMissing(TQOMMySQLTools &sql, ABSQuery &query)
{
    // TagDD and JahrYY are derived only where a row lacks them: a file whose rows all hold them
    // is not written at all (no write lock to wait for, and a read-only file still opens).
    if (sql.RunSql(query, TQOMMySQLTools::ModeOpen, FirstStaleRowQuery))
        sql.RunSql(query, TQOMMySQLTools::ModeExecute, DeriveStaleDayAndYear);
}

void AddOptionalColumns(TQOMMySQLTools &sql, ABSQuery &query)
{
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, AddWbTitel);
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, AddStrecke);
}

bool OpenForOutput(TQOMMySQLTools &sql, ABSDatabase &database, ABSQuery &query, const QString &resultsPath)
{
    database.Close();
    database.SetDatabaseFileName(resultsPath);
    AddOptionalColumns(sql, query);
    return DeriveAndOpen(sql, query, PrintOrderQuery);
}

}   // namespace RaceRecords
