#pragma once
// Translation of the program's SQL dialect into SQLite.
//
// The dialect writes string literals in double (or single) quotes with backslash escapes
// (\' \" \\ and \0 or backslash + NUL for a NUL character; any other backslash keeps the
// character after it). A tokenizer reads the statement; every literal becomes a "?" bound
// as text, so no value's text can ever become SQL. Further forms:
//   ALTER TABLE t ADD (IF NOT EXISTS c VARCHAR(n))  -> add the column where it is missing
//   SUBSTRING(...)                                   -> substr(...)
//   a closing ";"                                    -> dropped
// A text that holds more than one statement is rejected.

#include <QString>
#include <QStringList>
#include <vector>

namespace SqlDialect {

struct Statement
{
    enum Kind {
        Plain,               // sql with "?" for each literal, params in order
        AddColumnIfMissing   // table/column/columnType; run only where the column is missing
    };
    Kind kind = Plain;
    QString sql;
    QStringList params;

    QString table;
    QString column;
    QString columnType;
    bool ifNotExists = false;   // AddColumnIfMissing: false means "ADD (c type)" without the guard
};

// Translates one statement; raises EABSError for text that is no single well-formed statement
// (unterminated literal, a second statement, a stray parameter marker, nothing to run).
Statement translate(const QString &statement);

// For each character of text: true where it lies inside a string literal (quotes included),
// read with the same rules as translate(). Used to keep clause splitting out of literals.
QVector<bool> literalMask(const QString &text);

// The same as half-open ranges [start, end), in order and without overlap.
struct Span
{
    int start;
    int end;
};
std::vector<Span> literalSpans(QStringView text);

// The ranges that clause splitting keeps whole: the literal spans and the comments ("--" to
// the end of the line, "/* ... */"). A line break put into a "--" comment would end it early.
std::vector<Span> unsplittableSpans(QStringView text);

}   // namespace SqlDialect
