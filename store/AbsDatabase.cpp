#include "store/AbsDatabase.h"

#include "store/SqliteReasons.h"
#include "store/StoredText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace {

QString displayName(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// RAII for one prepared statement.
struct Prepared
{
    sqlite3_stmt *stmt = nullptr;
    ~Prepared() { sqlite3_finalize(stmt); }
};

QString columnText(sqlite3_stmt *stmt, int c)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
    return StoredText(text, sqlite3_column_bytes(stmt, c));
}

}   // namespace

// A result set in memory: one 8-byte cell per column and row pointing into one byte buffer
// that holds the UTF-8 texts, blobs and numbers. Fifty thousand rows of eighteen columns fill
// it without a single allocation per value.
struct ABSResultSet
{
    enum Type : quint32 {
        Null,
        Integer,
        Real,
        Text,
        Blob
    };
    static constexpr int TypeShift = 29;
    static constexpr quint32 SizeMask = (1u << TypeShift) - 1;
    struct Cell
    {
        quint32 offset;   // into bytes
        quint32 info;     // type in the top bits, size in bytes below
    };

    QStringList columns;
    int columnCount = 0;
    int rowCount = 0;
    std::vector<Cell> cells;
    std::vector<char> bytes;

    void store(Cell &cell, Type type, const void *data, std::size_t size)
    {
        if (size > SizeMask || bytes.size() + size > 0xFFFFFFFFu)
            throw EABSError(QStringLiteral("result set too large"));
        cell.offset = static_cast<quint32>(bytes.size());
        cell.info = (quint32(type) << TypeShift) | quint32(size);
        if (size > 0) {
            const char *from = static_cast<const char *>(data);
            bytes.insert(bytes.end(), from, from + size);
        }
    }

    void append(sqlite3_stmt *stmt)
    {
        if (cells.empty()) {
            // Room for some rows at once; beyond that the buffers grow by doubling.
            cells.reserve(std::size_t(columnCount) * 64);
            bytes.reserve(std::size_t(columnCount) * 64 * 16);
        }
        for (int c = 0; c < columnCount; ++c) {
            Cell cell {0, 0};
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL: break;
            case SQLITE_INTEGER: {
                const qint64 v = sqlite3_column_int64(stmt, c);
                store(cell, Integer, &v, sizeof v);
                break;
            }
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(stmt, c);
                store(cell, Real, &v, sizeof v);
                break;
            }
            case SQLITE_BLOB: {
                const void *data = sqlite3_column_blob(stmt, c);
                store(cell, Blob, data, std::size_t(sqlite3_column_bytes(stmt, c)));
                break;
            }
            default: {
                const unsigned char *text = sqlite3_column_text(stmt, c);
                store(cell, Text, text, std::size_t(sqlite3_column_bytes(stmt, c)));
                break;
            }
            }
            cells.push_back(cell);
        }
        ++rowCount;
    }

    QVariant value(int row, int column) const
    {
        const Cell &cell = cells[std::size_t(row) * std::size_t(columnCount) + std::size_t(column)];
        const char *data = bytes.data() + cell.offset;
        const int size = int(cell.info & SizeMask);
        switch (Type(cell.info >> TypeShift)) {
        case Null: return QVariant();
        case Integer: {
            qint64 v;
            std::memcpy(&v, data, sizeof v);
            return QVariant(static_cast<qlonglong>(v));
        }
        case Real: {
            double v;
            std::memcpy(&v, data, sizeof v);
            return QVariant(v);
        }
        case Text: return QVariant(StoredText(data, size));
        case Blob: return QVariant(QByteArray(data, size));
        }
        return QVariant();
    }
};

// ---------------------------------------------------------------------------------------------
// ABSDatabase

ABSDatabase::ABSDatabase(QString databaseName) : m_databaseName(std::move(databaseName))
{}

ABSDatabase::~ABSDatabase()
{
    Close();
    for (ABSQuery *q : m_queries)
        q->m_detached = true;
}

void ABSDatabase::SetDatabaseFileName(const QString &path)
{
    if (path == m_fileName)
        return;
    Close();
    m_fileName = path;
}

void ABSDatabase::Close()
{
    for (ABSQuery *q : m_queries)
        q->Close();
    dropStatements();
    if (m_handle) {
        // An open transaction is rolled back by closing.
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
    m_inTransaction = false;
}

QString ABSDatabase::errorText(const QString &engineText) const
{
    return QStringLiteral("%1: %2").arg(displayName(m_fileName), SqliteReasons::German(engineText));
}

sqlite3 *ABSDatabase::Handle()
{
    if (m_handle)
        return m_handle;
    if (m_fileName.isEmpty())
        throw EABSError(QStringLiteral("%1: no database file set").arg(m_databaseName));
    const QFileInfo info(m_fileName);
    // SQLite would create a missing file; a missing file must stay an error.
    if (!info.exists() || !info.isFile())
        throw EABSError(errorText(QStringLiteral("unable to open database file (file not found)")));

    sqlite3 *db = nullptr;
    // An absolute path never reads as a "file:" URI.
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    // A connection is used by one thread at a time, so SQLite need not lock on every call.
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw EABSError(errorText(text));
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    sqlite3_extended_result_codes(db, 0);
    // Reading the schema now shows a file that is no database at once.
    char *error = nullptr;
    if (sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close_v2(db);
        throw EABSError(errorText(text));
    }
    // Sorting tens of thousands of result rows may use helper threads (a setting of this
    // connection only; the file is not changed). SQLite's sorter uses them only while its
    // temporary store is the default one, not memory.
    sqlite3_exec(db, "PRAGMA threads=4", nullptr, nullptr, nullptr);
    m_handle = db;
    return m_handle;
}

void ABSDatabase::execPlain(const char *sql)
{
    sqlite3 *db = Handle();
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EABSError(errorText(text));
    }
}

void ABSDatabase::StartTransaction()
{
    if (m_inTransaction)
        throw EABSError(errorText(QStringLiteral("cannot start a transaction within a transaction")));
    // IMMEDIATE takes the write lock now, waiting for another program within the busy time-out.
    execPlain("BEGIN IMMEDIATE");
    m_inTransaction = true;
}

void ABSDatabase::Commit()
{
    if (!m_inTransaction)
        throw EABSError(errorText(QStringLiteral("cannot commit - no transaction is active")));
    execPlain("COMMIT");
    m_inTransaction = false;
}

void ABSDatabase::Rollback()
{
    if (!m_inTransaction || !m_handle) {
        m_inTransaction = false;
        return;
    }
    m_inTransaction = false;
    execPlain("ROLLBACK");
}

void ABSDatabase::attach(ABSQuery *query)
{
    m_queries.push_back(query);
}

void ABSDatabase::detach(ABSQuery *query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

namespace {

// Statements that only read or write rows; preparing them again gives the same program, so
// they are kept prepared. Any other statement (ALTER, CREATE, DROP, PRAGMA, ...) may change
// the schema and is prepared each time.
bool isRowStatement(const QString &sql)
{
    static const QLatin1String words[] = {QLatin1String("SELECT"), QLatin1String("INSERT"),  QLatin1String("UPDATE"),
                                          QLatin1String("DELETE"), QLatin1String("REPLACE"), QLatin1String("WITH")};
    for (const QLatin1String word : words) {
        if (sql.size() >= word.size() && QStringView(sql).left(word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (sql.size() == word.size()
                || !(sql.at(word.size()).isLetterOrNumber() || sql.at(word.size()) == QLatin1Char('_')
                     || sql.at(word.size()) == QLatin1Char('$'))))
            return true;
    }
    return false;
}

// A kept statement is reset and loses its values when the statement using it ends, however it ends.
struct StatementUse
{
    sqlite3_stmt *stmt = nullptr;
    bool kept = false;
    ~StatementUse()
    {
        if (kept) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        } else {
            sqlite3_finalize(stmt);
        }
    }
};

}   // namespace

// At most this many prepared statements are kept per connection; the one unused longest goes.
static constexpr std::size_t KeptStatements = 16;

sqlite3_stmt *ABSDatabase::cachedStatement(const QString &sql)
{
    const size_t hash = qHash(sql);
    for (CachedStatement &entry : m_statements) {
        if (entry.hash == hash && entry.sql == sql) {
            entry.lastUse = ++m_useCount;
            return entry.stmt;
        }
    }
    return nullptr;
}

void ABSDatabase::keepStatement(const QString &sql, sqlite3_stmt *stmt)
{
    if (m_statements.size() >= KeptStatements) {
        auto oldest =
            std::min_element(m_statements.begin(), m_statements.end(),
                             [](const CachedStatement &a, const CachedStatement &b) { return a.lastUse < b.lastUse; });
        sqlite3_finalize(oldest->stmt);
        m_statements.erase(oldest);
    }
    m_statements.push_back(CachedStatement {sql, qHash(sql), stmt, ++m_useCount});
}

void ABSDatabase::dropStatements()
{
    for (const CachedStatement &entry : m_statements)
        sqlite3_finalize(entry.stmt);
    m_statements.clear();
}

namespace {

// Binds text as UTF-8 with an explicit length: NUL characters inside a value are kept, and
// unlike UTF-16 it gives a leading U+FEFF or U+FFFE no byte-order meaning, so every value is
// stored as given. An empty text is bound as empty text (a null pointer would bind NULL). The
// bytes are made in scratch, which rows written in bulk reuse; SQLite copies them.
int bindText(sqlite3_stmt *stmt, int index, QStringView text, QByteArray &scratch)
{
    const qsizetype room = text.size() * 3;
    if (scratch.size() < room + 1)
        scratch.resize(room + 1);
    // Stateless: half a surrogate pair at the end of a value is written as a replacement
    // character, as QString::toUtf8 does, instead of being held back for more text and lost.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char *end = encoder.appendToBuffer(scratch.data(), text);
    return sqlite3_bind_text64(stmt, index, scratch.constData(), sqlite3_uint64(end - scratch.constData()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Binds value to marker index (from 1) of stmt; see SqlStatement.h for which form each value takes.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, QByteArray &scratch)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return sqlite3_bind_null(stmt, index);
    case QMetaType::QString: return bindText(stmt, index, *static_cast<const QString *>(value.constData()), scratch);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(stmt, index, value.toLongLong());
        return bindText(stmt, index, value.toString(), scratch);
    case QMetaType::Bool: return sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    default: return bindText(stmt, index, value.toString(), scratch);
    }
}

// An identifier in double quotes, for the table and column names that the program itself
// names (never a value).
QByteArray quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (QLatin1Char('"') + quoted + QLatin1Char('"')).toUtf8();
}

}   // namespace

void ABSDatabase::AddColumnIfMissing(const QString &table, const QString &column, const QString &type)
{
    sqlite3 *db = Handle();
    QStringList existing;
    {
        Prepared p;
        static const char pragma[] = "SELECT name FROM pragma_table_info(?)";
        if (sqlite3_prepare_v2(db, pragma, -1, &p.stmt, nullptr) != SQLITE_OK
            || bindValue(p.stmt, 1, table, m_scratch) != SQLITE_OK)
            throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
        int rc;
        while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW)
            existing << columnText(p.stmt, 0);
        if (rc != SQLITE_DONE)
            throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    if (existing.isEmpty())
        throw EABSError(errorText(QStringLiteral("no such table: %1").arg(table)));
    if (existing.contains(column, Qt::CaseInsensitive))
        return;   // nothing is written: a read-only file with the column still opens
    dropStatements();
    const QByteArray alter =
        "ALTER TABLE " + quotedIdentifier(table) + " ADD COLUMN " + quotedIdentifier(column) + ' ' + type.toUtf8();
    execPlain(alter.constData());
}

// Runs one statement with its values; rows (when given) receive the result set.
void ABSDatabase::run(const SqlStatement &statement, ABSResultSet *result)
{
    sqlite3 *db = Handle();

    // Rows of one job or import all run the same statement text with other values: it is
    // prepared once and then only bound again.
    StatementUse p;
    const bool rowStatement = isRowStatement(statement.sql);
    if (rowStatement) {
        p.stmt = cachedStatement(statement.sql);
        p.kept = p.stmt != nullptr;
    } else {
        dropStatements();
    }
    if (!p.stmt) {
        const QByteArray sql = statement.sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &p.stmt, &tail) != SQLITE_OK)
            throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
        if (!p.stmt)
            throw EABSError(errorText(QStringLiteral("empty statement")));
        if (tail && QByteArray(tail).trimmed().size() > 0)
            throw EABSError(errorText(QStringLiteral("only one statement can be run at a time")));
        if (rowStatement) {
            keepStatement(statement.sql, p.stmt);
            p.kept = true;
        }
    }
    if (sqlite3_bind_parameter_count(p.stmt) != statement.values.size())
        throw EABSError(errorText(QStringLiteral("the statement has %1 value markers but %2 values were given")
                                      .arg(sqlite3_bind_parameter_count(p.stmt))
                                      .arg(statement.values.size())));
    for (int k = 0; k < statement.values.size(); ++k) {
        if (bindValue(p.stmt, k + 1, statement.values.at(k), m_scratch) != SQLITE_OK)
            throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
    }

    int rc = sqlite3_step(p.stmt);
    if (result) {
        // The columns are read after the first step: a statement prepared before the schema
        // changed is prepared again by that step and may have other columns then.
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            result->columnCount = sqlite3_column_count(p.stmt);
            for (int c = 0; c < result->columnCount; ++c)
                result->columns << QString::fromUtf8(sqlite3_column_name(p.stmt, c));
        }
        for (; rc == SQLITE_ROW; rc = sqlite3_step(p.stmt))
            result->append(p.stmt);
    } else {
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(p.stmt);
    }
    if (rc != SQLITE_DONE)
        throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
}

// ---------------------------------------------------------------------------------------------
// ABSField

QString ABSField::AsString() const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::LongLong: return QString::number(m_value.toLongLong());
    case QMetaType::Double: return QString::number(m_value.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(m_value.toByteArray());
    default: return m_value.toString();
    }
}

double ABSField::AsFloat() const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType: return 0.0;
    case QMetaType::LongLong: return static_cast<double>(m_value.toLongLong());
    case QMetaType::Double: return m_value.toDouble();
    default: break;
    }
    const QString text = AsString().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    double d = text.toDouble(&ok);
    if (!ok) {
        // A decimal comma, as a German user types it.
        QString comma = text;
        comma.replace(QLatin1Char(','), QLatin1Char('.'));
        d = comma.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d))
        throw EABSError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return d;
}

int ABSField::AsInteger() const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: {
        const qlonglong v = m_value.toLongLong();
        if (v < INT_MIN || v > INT_MAX)
            throw EABSError(QStringLiteral("'%1' is not a valid integer value").arg(v));
        return static_cast<int>(v);
    }
    case QMetaType::Double: {
        const double d = std::round(m_value.toDouble());
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX)
            throw EABSError(QStringLiteral("'%1' is not a valid integer value").arg(m_value.toDouble()));
        return static_cast<int>(d);
    }
    default: break;
    }
    const QString text = AsString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw EABSError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

// ---------------------------------------------------------------------------------------------
// ABSQuery

ABSQuery::ABSQuery(ABSDatabase &database) : m_database(database)
{
    m_database.attach(this);
}

ABSQuery::~ABSQuery()
{
    if (!m_detached)
        m_database.detach(this);
}

void ABSQuery::SetSQL(const SqlStatement &statement)
{
    Close();
    m_sql = statement;
}

void ABSQuery::Open()
{
    Close();
    auto result = std::make_unique<ABSResultSet>();
    m_database.run(m_sql, result.get());
    m_columns = result->columns;
    m_rowCount = result->rowCount;
    m_result = std::move(result);
    m_active = true;
    First();
}

void ABSQuery::ExecSQL()
{
    Close();
    m_database.run(m_sql, nullptr);
}

void ABSQuery::Close()
{
    m_active = false;
    m_columns.clear();
    m_result.reset();
    m_rowCount = 0;
    m_current = 0;
    m_eof = true;
}

void ABSQuery::First()
{
    m_current = 0;
    m_eof = m_rowCount == 0;
}

void ABSQuery::Next()
{
    if (m_current + 1 < m_rowCount)
        ++m_current;
    else
        m_eof = true;   // the cursor stays on the last row
}

bool ABSQuery::Eof() const
{
    return m_eof;
}

int ABSQuery::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

ABSField ABSQuery::FieldByName(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw EABSError(QStringLiteral("%1: Field '%2' not found")
                            .arg(QDir::toNativeSeparators(m_database.DatabaseFileName()), name));
    return Field(c);
}

ABSField ABSQuery::Field(int column) const
{
    if (m_rowCount == 0)
        return ABSField();
    return FieldAt(m_current, column);
}

ABSField ABSQuery::FieldAt(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount && column >= 0 && column < m_columns.size());
    return ABSField(m_result->value(row, column));
}
