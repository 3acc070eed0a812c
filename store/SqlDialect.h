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

// A half-open range [start, end) of a statement's text.
struct Span
{
    int start;
    int end;
};

// The ranges that clause splitting keeps whole: string literals, quoted identifiers and comments ("--" to
// the end of the line, "/* ... */"). A line break put into a "--" comment would end it early.
std::vector<Span> unsplittableSpans(QStringView text);

}   // namespace SqlDialect
