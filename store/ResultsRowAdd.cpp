/*
 * Adds a row to RaceRecords by copying an existing row of the same race inside SQLite, without the
 * columns that describe the athlete. AddToRace opens its own connection, takes the write lock,
 * reads the table's column names, builds one INSERT ... SELECT from those it keeps and commits. A
 * failure on the way leaves by exception, and the destructors then finalise the statements and
 * roll the transaction back.
 */
#include "store/ResultsRowAdd.h"

#include "store/Errors.h"
#include "store/ResultsTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace ResultsRowAdd {

namespace {

// One connection for the length of the addition; an open transaction is rolled back.
class Connection
{
public:
    explicit Connection(const QString &path) : m_path(path)
    {
        // SQLite would create a missing file.
        if (!QFileInfo(path).isFile())
            throw EABSError(
                QStringLiteral("Die Ergebnisdatei „%1“ gibt es nicht.").arg(QDir::toNativeSeparators(path)));
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
        // Another program may hold the file's lock for a moment; SQLite retries for up to 5000 ms
        // before a statement fails as busy.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Connection()
    {
        // Autocommit is off only between BEGIN and COMMIT, so this catches a transaction that an
        // exception cut short and does nothing after a successful commit.
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    [[noreturn]] void fail() const
    {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        throw EABSError(QStringLiteral("Die Zeile kann nicht in „%1“ eingefügt werden: %2")
                            .arg(QDir::toNativeSeparators(m_path), reason));
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    sqlite3_stmt *prepare(const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail();
        return statement;
    }
    sqlite3 *db() const { return m_db; }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

// Finalises a statement at the end of its scope.
struct Statement
{
    sqlite3_stmt *handle;
    ~Statement() { sqlite3_finalize(handle); }
};

QString quoted(const QString &identifier)
{
    // Doubling inner quotes keeps an odd column name one identifier: a"b becomes "a""b".
    return QLatin1Char('"') + QString(identifier).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The athlete's own columns stay empty in the new row.
bool athletesOwn(const QString &column)
{
    // Lauf is a shown column too, but it names the race and must be copied. Case is ignored
    // because SQLite treats column names that way.
    for (int c = 0; c < ResultsTable::ColumnCount; ++c)
        if (c != ResultsTable::Lauf && column.compare(ResultsTable::FieldName(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void bindText(Connection &connection, sqlite3_stmt *statement, int at, const QString &text)
{
    // The buffer ends with this function, hence SQLITE_TRANSIENT, which makes SQLite take its own
    // copy. Empty text is bound as '' and not as NULL, which the comparison in AddToRace relies
    // on.
    const QByteArray bytes = text.toUtf8();
    if (sqlite3_bind_text(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        connection.fail();
}

}   // namespace

qint64 AddToRace(const QString &path, const QString &raceId, const QString &lauf)
{
    Connection connection(path);
    // IMMEDIATE takes the write lock before the first read, so neither the columns nor the row to
    // copy can change before the insert.
    connection.exec("BEGIN IMMEDIATE");

    QStringList kept;
    {
        Statement columns {connection.prepare(QStringLiteral("SELECT name FROM pragma_table_info('RaceRecords')"))};
        int step;
        while ((step = sqlite3_step(columns.handle)) == SQLITE_ROW) {
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(columns.handle, 0)));
            if (!athletesOwn(name))
                kept << quoted(name);
        }
        if (step != SQLITE_DONE)
            connection.fail();
    }
    if (kept.isEmpty())
        throw EABSError(QStringLiteral("Die Ergebnisdatei „%1“ enthält keine Tabelle RaceRecords.")
                            .arg(QDir::toNativeSeparators(path)));

    const QString list = kept.join(QStringLiteral(", "));
    // The same list serves as target and source, so values stay in their columns. A NULL RaceID or
    // Lauf matches an empty argument. Without a match min(rowid) is NULL, the WHERE holds for no
    // row and the insert succeeds with zero rows.
    Statement insert {connection.prepare(
        QStringLiteral("INSERT INTO RaceRecords (%1) SELECT %1 FROM RaceRecords WHERE rowid = (SELECT min(rowid) FROM "
                       "RaceRecords WHERE coalesce(CAST(RaceID AS TEXT), '') = ?1 AND coalesce(CAST(Lauf AS TEXT), "
                       "'') = ?2)")
            .arg(list))};
    bindText(connection, insert.handle, 1, raceId);
    bindText(connection, insert.handle, 2, lauf);
    if (sqlite3_step(insert.handle) != SQLITE_DONE)
        connection.fail();
    if (sqlite3_changes(connection.db()) != 1)
        throw EABSError(QStringLiteral("Den Lauf „%1“ gibt es in der Ergebnisdatei nicht mehr; es wurde keine Zeile "
                                       "eingefügt.")
                            .arg(lauf));
    const qint64 rowId = sqlite3_last_insert_rowid(connection.db());
    connection.exec("COMMIT");
    return rowId;
}

}   // namespace ResultsRowAdd
