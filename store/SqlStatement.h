#pragma once
// One SQLite statement and the values bound to its "?" markers, in order. A value never
// becomes part of the statement's text: the text is fixed by the program, the values travel
// beside it and are bound with sqlite3_bind_*.
//
// How a value is bound: a QString as text (an empty one as empty text, never NULL), whole
// numbers as integers, a double as a real, a QByteArray as a blob, an invalid QVariant as NULL.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <utility>

struct SqlStatement
{
    SqlStatement() = default;
    // A statement without values; implicit, so a constant statement text serves wherever a
    // statement is asked for.
    SqlStatement(QString text) : sql(std::move(text)) {}   // NOLINT(google-explicit-constructor)
    SqlStatement(QString text, QVariantList boundValues) : sql(std::move(text)), values(std::move(boundValues)) {}

    QString sql;
    QVariantList values;
};

inline bool operator==(const SqlStatement &a, const SqlStatement &b)
{
    return a.sql == b.sql && a.values == b.values;
}
