#include "store/ResultsStore.h"

#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"

#include <QStringList>

namespace RaceRecords {

namespace {
const QString kColumns =
    QStringLiteral("SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, Platz, "
                   "CAST(Platz as Integer) as PlatzNr, AKPlatz, Wettkampf, Ort, Datum, TagDD, JahrYY ");
}   // namespace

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
const QString StaleTerms = QStringLiteral("TagDD IS NOT substr(Datum, 1, 2) COLLATE BINARY"
                                          " OR JahrYY IS NOT substr(Datum, LENGTH(Datum)-1, 2) COLLATE BINARY");
const QString StaleCondition = QStringLiteral(" WHERE ") + StaleTerms;
const QString DeriveDayAndYear =
    QStringLiteral("UPDATE RaceRecords SET TagDD=substr(Datum, 1, 2), JahrYY=substr(Datum, LENGTH(Datum)-1, 2)");
const QString FirstStaleRowQuery =
    QStringLiteral("SELECT Datum FROM RaceRecords") + StaleCondition + QStringLiteral(" LIMIT 1");
}   // namespace

// TagDD and JahrYY derived from Datum for the rows that do not hold the derived values yet; the
// others already hold exactly what it would write.
const QString DeriveStaleDayAndYear = DeriveDayAndYear + StaleCondition + QLatin1Char(';');

SqlStatement InsertStatement(const RowValues &values)
{
    static const QString insert =
        QStringLiteral("INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
                       "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    QVariantList bound;
    bound.reserve(InsertColumnCount);
    for (const QString &value : values)
        bound.append(value);
    return SqlStatement(insert, std::move(bound));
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

SqlStatement RowsByIdQuery(const QList<qint64> &rowIds)
{
    static const QString select = [] {
        const QStringList columns(InsertColumns().begin(), InsertColumns().end());
        return QStringLiteral(
                   "SELECT rowid AS RowId, %1 FROM RaceRecords WHERE rowid IN (SELECT value FROM json_each(?))")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    QByteArray list = "[";
    for (const qint64 id : rowIds) {
        if (list.size() > 1)
            list += ',';
        list += QByteArray::number(id);
    }
    list += ']';
    return SqlStatement(select, {QString::fromLatin1(list)});
}

bool DeriveAndOpen(ABSQuery &query, const QString &orderQuery)
{
    // An empty table stops here. The rows of a first ordered read would never be looked at, only
    // whether there are any, so that is asked without sorting and reading them all.
    if (!SqlRunner::RunSql(query, SqlRunner::ModeOpen, FirstRowQuery))
        return false;
    DeriveDayAndYearWhereMissing(query);
    return SqlRunner::RunSql(query, SqlRunner::ModeOpen, orderQuery);
}

void DeriveDayAndYearWhereMissing(ABSQuery &query)
{
    // TagDD and JahrYY are derived only where a row lacks them: a file whose rows all hold them
    // is not written at all (no write lock to wait for, and a read-only file still opens).
    if (SqlRunner::RunSql(query, SqlRunner::ModeOpen, FirstStaleRowQuery))
        SqlRunner::RunSql(query, SqlRunner::ModeExecute, DeriveStaleDayAndYear);
}

void DeriveDayAndYearUpTo(ABSQuery &query, qint64 lastRowId)
{
    SqlRunner::RunSql(
        query, SqlRunner::ModeExecute,
        {DeriveDayAndYear + QStringLiteral(" WHERE rowid <= ? AND (") + StaleTerms + QLatin1Char(')'), {lastRowId}});
}

void AddOptionalColumns(ABSQuery &query)
{
    query.Close();
    query.Database().AddColumnIfMissing(QStringLiteral("RaceRecords"), QStringLiteral("WbTitel"),
                                        QStringLiteral("VARCHAR(45)"));
    query.Database().AddColumnIfMissing(QStringLiteral("RaceRecords"), QStringLiteral("Strecke"),
                                        QStringLiteral("VARCHAR(10)"));
}

bool OpenForOutput(ABSDatabase &database, ABSQuery &query, const QString &resultsPath)
{
    database.Close();
    database.SetDatabaseFileName(resultsPath);
    AddOptionalColumns(query);
    return DeriveAndOpen(query, PrintOrderQuery);
}

}   // namespace RaceRecords
