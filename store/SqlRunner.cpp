/*
 * Gives one statement at a time to a query the caller owns, where the caller then reads the rows,
 * and cleans texts for the job intake.
 */
#include "store/SqlRunner.h"

#include "store/AbsDatabase.h"

#include <algorithm>

bool SqlRunner::RunSql(ABSQuery &query, int mode, const SqlStatement &statement, bool nullForEmpty)
{
    query.Close();
    if (nullForEmpty) {
        // The caller's statement is const, so blanks are swapped in a copy. Only texts of length
        // zero change: the values "", " " and 0 are bound as NULL, " " and 0.
        SqlStatement withNulls = statement;
        for (QVariant &value : withNulls.values) {
            if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
                value = QVariant();
        }
        query.SetSQL(withNulls);
    } else {
        query.SetSQL(statement);
    }
    switch (mode) {
    case ModeOpen:
        query.Open();
        if (query.IsEmpty())
            return false;
        query.First();
        return true;
    case ModeExecute: query.ExecSQL(); return true;
    default: return false;
    }
}

QString SqlRunner::StripForSql(const QString &text)
{
    const auto dropsOrChanges = [](QChar c) {
        return c == QLatin1Char('\\') || c.unicode() == 0 || c == QLatin1Char('"');
    };
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *first = std::find_if(begin, end, dropsOrChanges);
    if (first == end)
        return text;   // nothing to clean: the text itself, without a copy
    QString out;
    out.reserve(text.size());
    // The part before the first hit is copied whole: in a\"b that is "a"; then the backslash goes
    // and the quote turns, giving a'b.
    out.append(begin, first - begin);
    for (const QChar *p = first; p != end; ++p) {
        const QChar c = *p;
        if (c == QLatin1Char('\\') || c.unicode() == 0)
            continue;
        out += c == QLatin1Char('"') ? QLatin1Char('\'') : c;
    }
    return out;
}
