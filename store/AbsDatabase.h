#pragma once
// The embedded database seam: one connection per database file and its one query.
//
// ABSDatabase is a connection to one SQLite file; ABSQuery runs one SQLite statement at a
// time, its values bound to the statement's "?" markers (SqlStatement.h), and holds the rows
// that a SELECT gave.
//
// Every failure raises EABSError with the engine's text. A missing file is an error:
// nothing is ever created by opening.

#include "store/Errors.h"
#include "store/SqlStatement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ABSQuery;
struct ABSResultSet;

class ABSDatabase
{
public:
    explicit ABSDatabase(QString databaseName);
    ~ABSDatabase();
    ABSDatabase(const ABSDatabase &) = delete;
    ABSDatabase &operator=(const ABSDatabase &) = delete;

    QString DatabaseFileName() const { return m_fileName; }
    // A path that differs from the current one closes the connection first.
    void SetDatabaseFileName(const QString &path);

    // Closes the connection; every query on it closes too. The next statement connects again.
    void Close();
    bool Connected() const { return m_handle != nullptr; }

    // The open SQLite handle; connects to the file last set (raises EABSError).
    sqlite3 *Handle();

    // Transactions (used by the job intake so a job's rows are written whole).
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Adds the column (type as in "VARCHAR(45)") to the table where the table lacks it; column
    // names are compared without regard to case. Raises EABSError for a missing table.
    void AddColumnIfMissing(const QString &table, const QString &column, const QString &type);

    // An error of the engine as this connection raises it: the file's name, then the reason
    // in German.
    QString errorText(const QString &engineText) const;

    // How long a statement waits for a lock that another program holds (milliseconds).
    static constexpr int BusyTimeoutMs = 5000;

private:
    friend class ABSQuery;
    void attach(ABSQuery *query);
    void detach(ABSQuery *query);
    // Runs one statement with its values; result (when given) receives the rows.
    void run(const SqlStatement &statement, ABSResultSet *result);
    void execPlain(const char *sql);
    // Prepared statements kept for reuse (see AbsDatabase.cpp); finalized on Close and whenever
    // a statement that may change the schema runs.
    sqlite3_stmt *cachedStatement(const QString &sql);
    void keepStatement(const QString &sql, sqlite3_stmt *stmt);
    void dropStatements();

    QString m_databaseName;   // names the connection in the message for a missing file
    QString m_fileName;
    sqlite3 *m_handle = nullptr;
    bool m_inTransaction = false;
    std::vector<ABSQuery *> m_queries;
    struct CachedStatement
    {
        QString sql;
        size_t hash;
        sqlite3_stmt *stmt;
        quint64 lastUse;
    };
    std::vector<CachedStatement> m_statements;
    quint64 m_useCount = 0;
    QByteArray m_scratch;   // the UTF-8 of the value being bound, reused from value to value
};

// One column value of the current row.
class ABSField
{
public:
    ABSField() = default;
    explicit ABSField(QVariant value) : m_value(std::move(value)) {}
    QString AsString() const;   // NULL reads as empty text
    double AsFloat() const;     // text that is no number raises EABSError
    int AsInteger() const;      // text that is no whole number raises EABSError
    bool IsNull() const { return m_value.isNull(); }
    const QVariant &Value() const { return m_value; }

private:
    QVariant m_value;
};

class ABSQuery
{
public:
    explicit ABSQuery(ABSDatabase &database);
    ~ABSQuery();
    ABSQuery(const ABSQuery &) = delete;
    ABSQuery &operator=(const ABSQuery &) = delete;

    ABSDatabase &Database() const { return m_database; }

    // The statement that Open and ExecSQL run, with its values.
    const SqlStatement &SQL() const { return m_sql; }
    void SetSQL(const SqlStatement &statement);

    void Open();      // runs a SELECT and holds its rows; the cursor stands on the first
    void ExecSQL();   // runs a statement that returns no rows
    void Close();     // discards the result set
    bool Active() const { return m_active; }

    bool IsEmpty() const { return m_rowCount == 0; }
    int RecordCount() const { return m_rowCount; }
    void First();
    void Next();
    bool Eof() const;
    int RecNo() const { return m_current; }   // 0-based index of the current row

    // Column of the current row by name, without regard to case; unknown names raise EABSError.
    ABSField FieldByName(const QString &name) const;
    // Column of the current row by its place in FieldNames (0 <= column < FieldNames().size()).
    ABSField Field(int column) const;
    // Column of any row (0 <= row < RecordCount()), the cursor left where it is; rows held
    // are only read, so threads may read them side by side.
    ABSField FieldAt(int row, int column) const;
    QStringList FieldNames() const { return m_columns; }

private:
    int columnIndex(const QString &name) const;

    ABSDatabase &m_database;
    SqlStatement m_sql;
    bool m_active = false;
    QStringList m_columns;
    std::unique_ptr<ABSResultSet> m_result;   // rows held in memory, text as UTF-8
    int m_rowCount = 0;
    int m_current = 0;
    bool m_eof = true;
    bool m_detached = false;   // the connection went away first
    friend class ABSDatabase;
};
