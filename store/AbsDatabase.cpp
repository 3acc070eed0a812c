#include "store/AbsDatabase.h"

#include "store/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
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
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, c));
}

} // namespace

// A result set in memory: one 8-byte cell per column and row pointing into one byte buffer
// that holds the UTF-8 texts, blobs and numbers. Fifty thousand rows of eighteen columns fill
// it without a single allocation per value.
struct TABSResultSet
{
    enum Type : quint32 { Null, Integer, Real, Text, Blob };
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
            Cell cell{0, 0};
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
        case Text: return QVariant(QString::fromUtf8(data, size));
        case Blob: return QVariant(QByteArray(data, size));
        }
        return QVariant();
    }
};

// ---------------------------------------------------------------------------------------------
// TABSDatabase

TABSDatabase::TABSDatabase(QString databaseName) : m_databaseName(std::move(databaseName)) {}

TABSDatabase::~TABSDatabase()
{
    Close();
    for (TABSQuery *q : m_queries)
        q->m_detached = true;
}

void TABSDatabase::SetDatabaseFileName(const QString &path)
{
    if (path == m_fileName)
        return;
    Close();
    m_fileName = path;
}

void TABSDatabase::Close()
{
    for (TABSQuery *q : m_queries)
        q->Close();
    if (m_handle) {
        // An open transaction is rolled back by closing.
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
    }
    m_inTransaction = false;
}

QString TABSDatabase::errorText(const QString &engineText) const
{
    return QStringLiteral("%1: %2").arg(displayName(m_fileName), engineText);
}

sqlite3 *TABSDatabase::Handle()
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

void TABSDatabase::execPlain(const char *sql)
{
    sqlite3 *db = Handle();
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(error);
        throw EABSError(errorText(text));
    }
}

void TABSDatabase::StartTransaction()
{
    if (m_inTransaction)
        throw EABSError(errorText(QStringLiteral("cannot start a transaction within a transaction")));
    // IMMEDIATE takes the write lock now, waiting for another program within the busy time-out.
    execPlain("BEGIN IMMEDIATE");
    m_inTransaction = true;
}

void TABSDatabase::Commit()
{
    if (!m_inTransaction)
        throw EABSError(errorText(QStringLiteral("cannot commit - no transaction is active")));
    execPlain("COMMIT");
    m_inTransaction = false;
}

void TABSDatabase::Rollback()
{
    if (!m_inTransaction || !m_handle) {
        m_inTransaction = false;
        return;
    }
    m_inTransaction = false;
    execPlain("ROLLBACK");
}

void TABSDatabase::attach(TABSQuery *query)
{
    m_queries.push_back(query);
}

void TABSDatabase::detach(TABSQuery *query)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), query), m_queries.end());
}

// Runs one translated statement; rows (when given) receive the result set.
void TABSDatabase::run(const QString &statement, TABSResultSet *result)
{
    SqlDialect::Statement st;
    try {
        st = SqlDialect::translate(statement);
    } catch (const EABSError &e) {
        // A statement the dialect rejects is reported like one the engine rejects.
        throw EABSError(errorText(e.message()));
    }
    sqlite3 *db = Handle();

    if (st.kind == SqlDialect::Statement::AddColumnIfMissing) {
        QStringList existing;
        {
            Prepared p;
            const QByteArray pragma = QStringLiteral("PRAGMA table_info(\"%1\")")
                                          .arg(QString(st.table).replace(QLatin1Char('"'), QStringLiteral("\"\"")))
                                          .toUtf8();
            if (sqlite3_prepare_v2(db, pragma.constData(), pragma.size(), &p.stmt, nullptr) != SQLITE_OK)
                throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
            int rc;
            while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW)
                existing << columnText(p.stmt, 1);
            if (rc != SQLITE_DONE)
                throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
        }
        if (existing.isEmpty())
            throw EABSError(errorText(QStringLiteral("no such table: %1").arg(st.table)));
        const bool present = std::any_of(existing.begin(), existing.end(), [&](const QString &c) {
            return c.compare(st.column, Qt::CaseInsensitive) == 0;
        });
        if (present) {
            if (st.ifNotExists)
                return;
            throw EABSError(errorText(QStringLiteral("duplicate column name: %1").arg(st.column)));
        }
        execPlain(st.sql.toUtf8().constData());
        return;
    }

    Prepared p;
    const QByteArray sql = st.sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &p.stmt, &tail) != SQLITE_OK)
        throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
    if (!p.stmt)
        throw EABSError(errorText(QStringLiteral("empty statement")));
    if (tail && *tail && QByteArray(tail).trimmed().size() > 0)
        throw EABSError(errorText(QStringLiteral("only one statement can be run at a time")));
    if (sqlite3_bind_parameter_count(p.stmt) != st.params.size())
        throw EABSError(errorText(QStringLiteral("parameter count mismatch")));
    for (int k = 0; k < st.params.size(); ++k) {
        // UTF-16 with an explicit length keeps NUL characters inside values.
        const QString &v = st.params.at(k);
        if (sqlite3_bind_text16(p.stmt, k + 1, v.utf16(), static_cast<int>(v.size() * sizeof(char16_t)),
                                SQLITE_TRANSIENT) != SQLITE_OK)
            throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
    }

    int rc;
    if (result) {
        result->columnCount = sqlite3_column_count(p.stmt);
        for (int c = 0; c < result->columnCount; ++c)
            result->columns << QString::fromUtf8(sqlite3_column_name(p.stmt, c));
        while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW)
            result->append(p.stmt);
    } else {
        while ((rc = sqlite3_step(p.stmt)) == SQLITE_ROW) {
        }
    }
    if (rc != SQLITE_DONE)
        throw EABSError(errorText(QString::fromUtf8(sqlite3_errmsg(db))));
}

// ---------------------------------------------------------------------------------------------
// TABSField

QString TABSField::AsString() const
{
    switch (m_value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::LongLong: return QString::number(m_value.toLongLong());
    case QMetaType::Double: return QString::number(m_value.toDouble(), 'g', 15);
    case QMetaType::QByteArray: return QString::fromUtf8(m_value.toByteArray());
    default: return m_value.toString();
    }
}

double TABSField::AsFloat() const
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

int TABSField::AsInteger() const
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
// TABSQuery

TABSQuery::TABSQuery(TABSDatabase &database) : m_database(database)
{
    m_database.attach(this);
}

TABSQuery::~TABSQuery()
{
    if (!m_detached)
        m_database.detach(this);
}

void TABSQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
}

void TABSQuery::Open()
{
    Close();
    auto result = std::make_unique<TABSResultSet>();
    m_database.run(m_sql.join(QLatin1Char('\n')), result.get());
    m_columns = result->columns;
    m_rowCount = result->rowCount;
    m_result = std::move(result);
    m_active = true;
    First();
}

void TABSQuery::ExecSQL()
{
    Close();
    m_database.run(m_sql.join(QLatin1Char('\n')), nullptr);
}

void TABSQuery::Close()
{
    m_active = false;
    m_columns.clear();
    m_result.reset();
    m_rowCount = 0;
    m_current = 0;
    m_eof = true;
}

void TABSQuery::First()
{
    m_current = 0;
    m_eof = m_rowCount == 0;
}

void TABSQuery::Next()
{
    if (m_current + 1 < m_rowCount)
        ++m_current;
    else
        m_eof = true;   // the cursor stays on the last row
}

bool TABSQuery::Eof() const
{
    return m_eof;
}

int TABSQuery::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool TABSQuery::HasField(const QString &name) const
{
    return columnIndex(name) >= 0;
}

TABSField TABSQuery::FieldByName(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        throw EABSError(QStringLiteral("%1: Field '%2' not found")
                            .arg(QDir::toNativeSeparators(m_database.DatabaseFileName()), name));
    if (m_rowCount == 0)
        return TABSField();
    return TABSField(m_result->value(m_current, c));
}
