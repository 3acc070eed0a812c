#pragma once
// Inserts the rows of an import into RaceRecords with one statement, prepared once and bound
// again for each row straight from the row's texts: each value as UTF-8 text, as given less
// any NUL character, an empty one as empty text. Where the table lets it (see
// ResultsTableTraits), TagDD and JahrYY are filled from the bound Datum in the same statement,
// with the expressions of the derivation step, so that no pass over the rows is needed after.

#include "store/Errors.h"
#include "store/ResultsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <array>

class ABSDatabase;
struct sqlite3;
struct sqlite3_stmt;

class ResultsRowInserter
{
public:
    // Prepares the INSERT on database's connection; raises EABSError with the engine's text.
    ResultsRowInserter(ABSDatabase &database, bool deriveDayAndYear);
    ~ResultsRowInserter();
    ResultsRowInserter(const ResultsRowInserter &) = delete;
    ResultsRowInserter &operator=(const ResultsRowInserter &) = delete;

    // Inserts row, with raceId in place of its RaceID. Raises EABSError.
    void Insert(const RaceRecords::RowValues &row, const QString &raceId);

    bool DerivesDayAndYear() const { return m_deriveDayAndYear; }

private:
    // Write the UTF-8 of text (less its NUL characters) into m_bytes at at; return where it ends.
    qsizetype append(qsizetype at, const QString &text);
    qsizetype appendWithoutNul(qsizetype at, const QString &text);
    EABSError failure() const;   // the engine's last error, with the file's name
    [[noreturn]] void fail() const;

    ABSDatabase &m_database;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    bool m_deriveDayAndYear = false;
    QStringEncoder m_encoder;
    QByteArray m_bytes;   // the UTF-8 of one row's values, reused from row to row
    // Value c of the row lies in m_bytes from m_bounds[c] up to m_bounds[c + 1].
    std::array<qsizetype, RaceRecords::InsertColumnCount + 1> m_bounds {};
};
