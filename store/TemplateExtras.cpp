// Reading and writing the extras table of a template file with bound statements on a
// connection of its own, so it never disturbs a query that another part holds open.

#include "store/TemplateExtras.h"

#include "store/Errors.h"
#include "store/StoredText.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {

// One connection to a template file for the length of a scope.
class Connection
{
public:
    Connection(const QString &path, int flags)
    {
        const QFileInfo info(path);
        // SQLite would create a missing file; a missing template stays an error.
        if (!info.isFile())
            throw EABSError(QStringLiteral("Die Vorlagendatei %1 gibt es nicht.").arg(path));
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Die Vorlagendatei %1 kann nicht geöffnet werden").arg(path));
        // Another program may hold the file for a moment; SQLite retries for up to 5000 ms before
        // a statement fails as locked.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *db() const { return m_db; }

    // Must be called before another call on the connection, because sqlite3_errmsg describes the
    // most recent one. Without a handle there is no reason to add, and the message is just what
    // with a full stop.
    [[noreturn]] void fail(const QString &what) const
    {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        // Both texts go into one arg call, so a "%1" or "%2" inside what, which may hold a file
        // path, is not taken for a place marker.
        throw EABSError(reason.isEmpty() ? what + QLatin1Char('.') : QStringLiteral("%1: %2").arg(what, reason));
    }

    void exec(const char *sql) const
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht geschrieben werden"));
    }

    // Asks sqlite_master first, so that read can tell a file without extras from one that cannot
    // be read: preparing a SELECT on a missing table would fail.
    bool hasTable() const
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'TemplateExtras'", -1,
                               &stmt, nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("Die Vorlagendatei kann nicht gelesen werden"));
        const bool found = sqlite3_step(stmt) == SQLITE_ROW;
        sqlite3_finalize(stmt);
        return found;
    }

private:
    sqlite3 *m_db = nullptr;
};

QString columnText(sqlite3_stmt *stmt, int column)
{
    // The text is fetched before its size: sqlite3_column_text may convert the value to UTF-8, and
    // sqlite3_column_bytes then counts the converted bytes. A NULL column gives a null pointer,
    // which StoredText turns into a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    return StoredText(text, sqlite3_column_bytes(stmt, column));
}

void bindText(sqlite3_stmt *stmt, int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because utf8 ends with
    // this function. An empty value is bound as empty text, not as NULL, since constData never
    // returns null.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

}   // namespace

TemplateExtras TemplateExtras::read(const QString &templatePath)
{
    TemplateExtras extras;
    const Connection connection(templatePath, SQLITE_OPEN_READONLY);
    if (!connection.hasTable())
        return extras;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(connection.db(), "SELECT Element, Key, Value FROM TemplateExtras", -1, &stmt, nullptr)
        != SQLITE_OK)
        connection.fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht gelesen werden"));
    // Kept after the loop, because the loop ends both at the last row and at an error; only
    // SQLITE_DONE means that every row was read.
    int rc;
    // The table has no unique key, so if a pair occurs in several rows, the row read last wins.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        extras.m_values.insert({columnText(stmt, 0), columnText(stmt, 1)}, columnText(stmt, 2));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        connection.fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht gelesen werden"));
    return extras;
}

void TemplateExtras::write(const QString &templatePath, const QMap<Key, QString> &changes)
{
    // Without changes the file is not even opened, so no table is created and a missing file
    // raises nothing.
    if (changes.isEmpty())
        return;
    const Connection connection(templatePath, SQLITE_OPEN_READWRITE);
    // IMMEDIATE takes the write lock now, so a locked file is reported before anything is changed.
    // It stands outside the try because a failed BEGIN leaves nothing to roll back.
    connection.exec("BEGIN IMMEDIATE");
    sqlite3_stmt *remove = nullptr;
    sqlite3_stmt *insert = nullptr;
    try {
        // Must run before the two prepares, which fail while the table does not exist.
        connection.exec("CREATE TABLE IF NOT EXISTS TemplateExtras (Element TEXT, Key TEXT, Value TEXT)");
        if (sqlite3_prepare_v2(connection.db(), "DELETE FROM TemplateExtras WHERE Element = ?1 AND Key = ?2", -1,
                               &remove, nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v2(connection.db(),
                                  "INSERT INTO TemplateExtras (Element, Key, Value) VALUES (?1, ?2, ?3)", -1, &insert,
                                  nullptr)
                != SQLITE_OK)
            connection.fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht geschrieben werden"));
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // Each entry is deleted before it is inserted, which replaces the value without a
            // unique key and also clears duplicate rows of the pair.
            bindText(remove, 1, it.key().first);
            bindText(remove, 2, it.key().second);
            if (sqlite3_step(remove) != SQLITE_DONE)
                connection.fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht geschrieben werden"));
            // A stepped statement must be reset before new values can be bound to it in the next
            // round.
            sqlite3_reset(remove);
            // Null and empty differ here: a null value ends with the deletion, an empty one is
            // stored as empty text.
            if (it.value().isNull())
                continue;
            bindText(insert, 1, it.key().first);
            bindText(insert, 2, it.key().second);
            bindText(insert, 3, it.value());
            if (sqlite3_step(insert) != SQLITE_DONE)
                connection.fail(QStringLiteral("Die Zusatzangaben der Vorlage können nicht geschrieben werden"));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        connection.exec("COMMIT");
    } catch (...) {
        sqlite3_finalize(remove);
        sqlite3_finalize(insert);
        // Called directly and with its result ignored, because exec would throw on failure and
        // replace the error that is on its way to the caller.
        sqlite3_exec(connection.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// The fallback serves only a pair that is not in the map. A pair stored with a NULL value returns
// a null QString instead.
QString TemplateExtras::value(const QString &element, const QString &key, const QString &fallback) const
{
    return m_values.value({element, key}, fallback);
}

bool TemplateExtras::contains(const QString &element, const QString &key) const
{
    return m_values.contains({element, key});
}

// Changes only the copy in memory; the file changes through write, which takes its own map of
// changes.
void TemplateExtras::set(const QString &element, const QString &key, const QString &value)
{
    m_values.insert({element, key}, value);
}
