#include "store/QOMMySQLTools.h"

#include "store/AbsDatabase.h"
#include "store/SqlDialect.h"

#include <QVector>

bool TQOMMySQLTools::RunSql(TABSQuery &query, int mode, const QString &statement, bool nullForEmpty)
{
    query.Close();
    const QString text = nullForEmpty ? EmptyToNull(statement) : statement;
    QStringList lines;
    SplitClauses(lines, text);
    query.SetSQL(lines);
    switch (mode) {
    case ModeOpen:
        query.Open();
        if (query.IsEmpty())
            return false;
        query.First();
        return true;
    case ModeExecute:
        query.ExecSQL();
        return true;
    default:
        return false;
    }
}

QString TQOMMySQLTools::EmptyToNull(const QString &statement)
{
    QString result = statement;
    const QString pair = QStringLiteral("\"\"");
    int at;
    while ((at = result.indexOf(pair)) >= 0)
        result.replace(at, 2, QStringLiteral("NULL"));
    return result;
}

namespace {
// First occurrence of word (ASCII case-insensitive) at or after from that lies wholly outside
// any string literal; -1 when there is none.
int findClause(const QString &text, const QVector<bool> &inLiteral, int offset, int from, const QString &word)
{
    int at = from;
    while ((at = text.indexOf(word, at, Qt::CaseInsensitive)) >= 0) {
        bool outside = true;
        for (int k = 0; k < word.size() && outside; ++k)
            outside = !inLiteral[offset + at + k];
        if (outside)
            return at;
        ++at;
    }
    return -1;
}
} // namespace

void TQOMMySQLTools::SplitClauses(QStringList &lines, const QString &statement)
{
    lines.clear();
    if (statement.isEmpty())
        return;
    // A clause word inside a literal is part of a value and never splits it.
    const QVector<bool> inLiteral = SqlDialect::literalMask(statement);
    int offset = 0;   // where the remaining text starts in the statement
    QString rest = statement;

    auto splitAt = [&](const QString &word) {
        const int at = findClause(rest, inLiteral, offset, 0, word);
        if (at < 0)
            return false;
        lines << rest.left(at);
        rest = rest.mid(at + 1);   // continue from the word, without the blank before it
        offset += at + 1;
        return true;
    };

    splitAt(QStringLiteral(" FROM "));
    splitAt(QStringLiteral(" WHERE "));
    while (splitAt(QStringLiteral(" AND "))) {
    }
    splitAt(QStringLiteral(" ORDER BY "));
    if (!rest.isEmpty())
        lines << rest;
}

QString TQOMMySQLTools::EscapeForSql(const QString &text)
{
    QString copy = text;
    EscapeForSqlInPlace(copy);
    return copy;
}

void TQOMMySQLTools::EscapeForSqlInPlace(QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : std::as_const(text)) {
        switch (c.unicode()) {
        case '"':
        case '\'': out += QLatin1String("\\'"); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case 0: out += QLatin1Char('\\'); out += QChar(0); break;
        default: out += c; break;
        }
    }
    text = out;
}

QString TQOMMySQLTools::StripForSql(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c.unicode() == 0)
            continue;
        out += c == QLatin1Char('"') ? QLatin1Char('\'') : c;
    }
    return out;
}
