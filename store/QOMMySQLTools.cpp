#include "store/QOMMySQLTools.h"

#include "store/AbsDatabase.h"
#include "store/SqlDialect.h"

#include <QVector>
#include <algorithm>
#include <vector>

bool TQOMMySQLTools::RunSql(ABSQuery &query, int mode, const QString &statement, bool nullForEmpty)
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
    case ModeExecute: query.ExecSQL(); return true;
    default: return false;
    }
}

QString TQOMMySQLTools::EmptyToNull(const QString &statement)
{
    // "NULL" holds no quote, so replacing from left to right finds every pair that replacing
    // the first pair again and again would find.
    QString result = statement;
    result.replace(QLatin1String("\"\""), QLatin1String("NULL"));
    return result;
}

namespace {

bool matchesAsciiNoCase(QStringView text, qsizetype at, QLatin1String word)
{
    for (qsizetype k = 0; k < word.size(); ++k) {
        char16_t c = text[at + k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
        if (c != char16_t(word[k].unicode()))
            return false;
    }
    return true;
}

// Finds clause words outside the string literals and comments of one statement; each search runs from
// where the last line started, in one pass over the text.
class ClauseFinder
{
public:
    explicit ClauseFinder(const QString &text) : m_text(text) {}

    // First occurrence of word (upper case) at or after from that lies wholly outside any
    // string literal or comment; -1 when there is none. from never decreases between calls.
    qsizetype find(QLatin1String word, qsizetype from)
    {
        const qsizetype last = m_text.size() - word.size();
        bool positioned = false;
        std::size_t next = 0;   // first literal that ends after the candidate's start
        // Every clause word starts with a blank; the search jumps from blank to blank.
        const QChar blank = QLatin1Char(word[0]);
        for (qsizetype at = m_text.indexOf(blank, from); at >= 0 && at <= last; at = m_text.indexOf(blank, at + 1)) {
            if (!matchesAsciiNoCase(m_text, at, word))
                continue;
            if (!m_literalsRead) {
                // The literals are looked for only once a clause word may be among them.
                m_literals = SqlDialect::unsplittableSpans(m_text);
                m_literalsRead = true;
            }
            if (!positioned) {
                while (m_first < m_literals.size() && m_literals[m_first].end <= from)
                    ++m_first;
                next = m_first;
                positioned = true;
            }
            while (next < m_literals.size() && m_literals[next].end <= at)
                ++next;
            if (next < m_literals.size() && m_literals[next].start < at + word.size())
                continue;   // part of a value
            return at;
        }
        return -1;
    }

private:
    QStringView m_text;
    std::vector<SqlDialect::Span> m_literals;
    bool m_literalsRead = false;
    std::size_t m_first = 0;   // first literal that ends after the last search's start
};

}   // namespace

void TQOMMySQLTools::SplitClauses(QStringList &lines, const QString &statement)
{
    lines.clear();
    if (statement.isEmpty())
        return;
    // A clause word inside a literal is part of a value and never splits it.
    ClauseFinder finder(statement);
    qsizetype lineStart = 0;

    auto splitAt = [&](QLatin1String word) {
        const qsizetype at = finder.find(word, lineStart);
        if (at < 0)
            return false;
        lines << statement.mid(lineStart, at - lineStart);
        lineStart = at + 1;   // continue from the word, without the blank before it
        return true;
    };

    splitAt(QLatin1String(" FROM "));
    splitAt(QLatin1String(" WHERE "));
    while (splitAt(QLatin1String(" AND "))) {}
    splitAt(QLatin1String(" ORDER BY "));
    if (lineStart == 0)
        lines << statement;   // one line, shared with the statement
    else if (lineStart < statement.size())
        lines << statement.mid(lineStart);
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
        case 0:
            out += QLatin1Char('\\');
            out += QChar(0);
            break;
        default: out += c; break;
        }
    }
    text = out;
}

QString TQOMMySQLTools::StripForSql(const QString &text)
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
    // The part before the first hit is copied in one go; from there a"b\c becomes a'bc.
    out.append(begin, first - begin);
    for (const QChar *p = first; p != end; ++p) {
        const QChar c = *p;
        if (c == QLatin1Char('\\') || c.unicode() == 0)
            continue;
        out += c == QLatin1Char('"') ? QLatin1Char('\'') : c;
    }
    return out;
}
