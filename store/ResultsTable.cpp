#include "store/ResultsTable.h"

#include "store/SqliteReasons.h"

#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"
#include "store/StoredText.h"

#include <QDir>
#include <sqlite3.h>

namespace ResultsTable {

namespace {

struct ColumnInfo
{
    const char *field;
    const char *title;
    bool ordersRows;
};

// One table for the shown columns: name in RaceRecords, heading, part of the print order.
constexpr ColumnInfo Columns[ColumnCount] = {
    {"Lauf", "Lauf", true},         {"Platz", "Platz", true},         {"AK", "AK", true},
    {"AKPlatz", "AK-Platz", false}, {"AthleteID", "Startnr.", false}, {"Name", "Name", false},
    {"Vorname", "Vorname", false},  {"Verein", "Verein", false},      {"Leistung", "Leistung", true},
};

// Each connection lives for one read or one change: the window keeps no file open, so the
// file can be replaced or copied while the window shows it.
struct Connection
{
    explicit Connection(const QString &path) { database.SetDatabaseFileName(path); }
    ~Connection()
    {
        query.Close();
        if (database.InTransaction()) {
            try {
                database.Rollback();
            } catch (const std::exception &) {}
        }
        database.Close();
    }
    bool open(const SqlStatement &sql) { return SqlRunner::RunSql(query, SqlRunner::ModeOpen, sql); }
    void execute(const SqlStatement &sql) { SqlRunner::RunSql(query, SqlRunner::ModeExecute, sql); }

    ABSDatabase database {QStringLiteral("Ergebnisse")};
    ABSQuery query {database};
};

bool hasColumn(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The shown columns as text exactly as SQLite renders them, so that a value read here
// compares equal to the same value in the table later (a number as SQLite writes it).
QString textOf(const QString &field)
{
    return QStringLiteral("coalesce(CAST(RaceRecords.%1 AS TEXT), '') COLLATE BINARY").arg(field);
}

// "SELECT rowid ... WHERE rowid = ?" and every present shown column equal to the value read
// (each bound): the row that still holds what the window shows.
SqlStatement identityQuery(const Contents &contents, const Record &record)
{
    SqlStatement query(QStringLiteral("SELECT rowid FROM RaceRecords WHERE rowid = ?"), {record.rowId});
    for (int c = 0; c < ColumnCount; ++c) {
        if (contents.missing[c])
            continue;
        query.sql += QStringLiteral(" AND ") + textOf(FieldName(c)) + QStringLiteral(" = ?");
        query.values.append(record.values[c]);
    }
    return query;
}

}   // namespace

QString FieldName(int column)
{
    return QString::fromLatin1(Columns[column].field);
}

QString Title(int column)
{
    return QString::fromLatin1(Columns[column].title);
}

bool AffectsPrintOrder(int column)
{
    return Columns[column].ordersRows;
}

Contents Read(const QString &path)
{
    Connection connection(path);
    connection.open(QStringLiteral("SELECT * FROM RaceRecords LIMIT 0"));
    const QStringList present = connection.query.FieldNames();

    Contents contents;
    QString select = QStringLiteral("SELECT rowid, ");
    select += hasColumn(present, QStringLiteral("RaceID")) ? QStringLiteral("RaceID") : QStringLiteral("NULL");
    for (int c = 0; c < ColumnCount; ++c) {
        contents.missing[c] = !hasColumn(present, FieldName(c));
        select += QStringLiteral(", ") + (contents.missing[c] ? QStringLiteral("NULL") : FieldName(c));
    }
    // The print run's order: Lauf, AK, Strecke, place as a number, Leistung. A column the table
    // lacks is NULL in every row and orders nothing.
    QStringList order;
    for (const char *field : {"Lauf", "AK", "Strecke"})
        if (hasColumn(present, QLatin1String(field)))
            order << QLatin1String(field);
    if (hasColumn(present, QStringLiteral("Platz")))
        order << QStringLiteral("CAST(Platz as Integer)");
    if (hasColumn(present, QStringLiteral("Leistung")))
        order << QStringLiteral("Leistung");
    order << QStringLiteral("rowid");
    select += QStringLiteral(" FROM RaceRecords ORDER BY ") + order.join(QStringLiteral(", "));

    // Read straight from the engine: the statement holds no values, and tens of thousands of
    // rows go into the window without being held twice. A number reads as SQLite writes it
    // as text, the same text the identity condition of a change compares with.
    sqlite3 *db = connection.database.Handle();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = select.toUtf8();
    auto fail = [&](sqlite3_stmt *statement) {
        const QString text = SqliteReasons::German(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(statement);
        throw EABSError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), text));
    };
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(stmt);
    auto text = [stmt](int column) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return StoredText(bytes, sqlite3_column_bytes(stmt, column));
    };
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Record record;
        record.rowId = sqlite3_column_int64(stmt, 0);
        record.raceId = text(1);
        for (int c = 0; c < ColumnCount; ++c)
            record.values[c] = text(c + 2);
        contents.records.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE)
        fail(stmt);
    sqlite3_finalize(stmt);
    return contents;
}

int Count(const QString &path)
{
    if (path.trimmed().isEmpty())
        return -1;
    try {
        Connection connection(path);
        connection.open(QStringLiteral("SELECT COUNT(*) AS LbRows FROM RaceRecords"));
        return connection.query.FieldByName(QStringLiteral("LbRows")).AsInteger();
    } catch (const std::exception &) {
        return -1;
    }
}

Outcome WriteValue(const QString &path, const Contents &contents, const Record &record, int column,
                   const QString &value)
{
    if (contents.missing[column])
        throw EABSError(QStringLiteral("no such column: %1").arg(FieldName(column)));
    Connection connection(path);
    connection.database.StartTransaction();
    if (!connection.open(identityQuery(contents, record)))
        return Outcome::RowChanged;
    // The column name comes from the table of shown columns, never from the window.
    connection.execute(SqlStatement(
        QStringLiteral("UPDATE RaceRecords SET %1 = ? WHERE rowid = ?").arg(FieldName(column)), {value, record.rowId}));
    connection.database.Commit();
    return Outcome::Written;
}

Outcome Delete(const QString &path, const Contents &contents, const std::vector<Record> &records)
{
    Connection connection(path);
    connection.database.StartTransaction();
    for (const Record &record : records) {
        if (!connection.open(identityQuery(contents, record)))
            return Outcome::RowChanged;   // the connection rolls back what was deleted so far
        connection.execute(SqlStatement(QStringLiteral("DELETE FROM RaceRecords WHERE rowid = ?"), {record.rowId}));
    }
    connection.database.Commit();
    return Outcome::Written;
}

}   // namespace ResultsTable
