#pragma once
// The SQL helper through which the program's statements run, and the job intake's rule for
// the values of its rows.

#include "store/SqlStatement.h"

#include <QString>

class ABSQuery;

class SqlRunner
{
public:
    enum Mode {
        ModeOpen = 0,
        ModeExecute = 1
    };

    // Closes the query, gives it the statement and opens it (mode 0: true when rows came back,
    // cursor on the first) or executes it (mode 1: true). With nullForEmpty every empty text
    // value is bound as NULL. Any other mode runs nothing and returns false. Engine errors
    // pass through.
    static bool RunSql(ABSQuery &query, int mode, const SqlStatement &statement, bool nullForEmpty = false);

    // The intake's rule for a job's values: drops backslashes and NUL characters; a double
    // quote becomes a single quote.
    static QString StripForSql(const QString &text);
};
