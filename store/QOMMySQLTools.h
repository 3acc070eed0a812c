#pragma once
// The SQL helper through which every statement of the program runs.

#include <QString>
#include <QStringList>

class ABSQuery;

class TQOMMySQLTools
{
public:
    enum Mode {
        ModeOpen = 0,
        ModeExecute = 1
    };

    // Closes the query, optionally turns empty literals into NULL, splits the statement into
    // lines and opens (mode 0: true when rows came back, cursor on the first) or executes it
    // (mode 1: true). Any other mode runs nothing and returns false. Engine errors pass through.
    bool RunSql(ABSQuery &query, int mode, const QString &statement, bool nullForEmpty = false);

    // Every pair of adjacent double quotes becomes NULL.
    static QString EmptyToNull(const QString &statement);
    // Lines at the first " FROM ", the first " WHERE ", each " AND " and the first " ORDER BY "
    // (ASCII case-insensitive); a clause word inside a string literal or a comment never splits it.
    static void SplitClauses(QStringList &lines, const QString &statement);
    // Double and single quote -> \', backslash -> \\, NUL -> backslash + NUL.
    static QString EscapeForSql(const QString &text);
    static void EscapeForSqlInPlace(QString &text);
    // Drops backslashes and NUL characters; a double quote becomes a single quote.
    static QString StripForSql(const QString &text);
};
