#include "store/SqlDialect.h"

#include "store/Errors.h"

#include <QVector>
#include <vector>

namespace SqlDialect {

namespace {

enum class Tok { Space, Word, Number, Literal, QuotedIdent, Punct };

struct Token
{
    Tok type;
    QString text;    // the token as written (Punct, Word, Number)
    QString value;   // Literal: decoded value; QuotedIdent: the identifier name
    int start = 0;
    int end = 0;     // one past the last character
};

bool isWordStart(QChar c)
{
    return c == QLatin1Char('_') || c.isLetter();
}

bool isWordChar(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('$') || c.isLetterOrNumber();
}

[[noreturn]] void fail(const QString &text)
{
    throw EABSError(text);
}

// Reads a literal that starts with the quote at pos. Returns the index after the closing
// quote, or -1 when the literal is not closed.
int readLiteral(const QString &s, int pos, QString *value)
{
    const QChar quote = s.at(pos);
    int i = pos + 1;
    const int n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= n)
                return -1;
            const QChar e = s.at(i + 1);
            if (value) {
                if (e == QLatin1Char('0') || e.unicode() == 0)
                    value->append(QChar(0));
                else
                    value->append(e);
            }
            i += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote stands for the quote itself.
            if (i + 1 < n && s.at(i + 1) == quote) {
                if (value)
                    value->append(quote);
                i += 2;
                continue;
            }
            return i + 1;
        }
        if (value)
            value->append(c);
        ++i;
    }
    return -1;
}

// Splits text into tokens. Comments ("-- ..." to the end of the line, "/* ... */") count as
// white space. lenient: an unterminated literal or identifier runs to the end instead of failing.
std::vector<Token> tokenize(const QString &s, bool lenient)
{
    std::vector<Token> tokens;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tok type, int start, int end, QString value = QString()) {
        tokens.push_back(Token{type, s.mid(start, end - start), std::move(value), start, end});
    };
    while (i < n) {
        const QChar c = s.at(i);
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s.at(i).isSpace())
                ++i;
            push(Tok::Space, start, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            push(Tok::Space, start, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int close = s.indexOf(QStringLiteral("*/"), i + 2);
            if (close < 0 && !lenient)
                fail(QStringLiteral("unterminated comment in statement"));
            i = close < 0 ? n : close + 2;
            push(Tok::Space, start, i);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            QString value;
            const int after = readLiteral(s, i, lenient ? nullptr : &value);
            if (after < 0) {
                if (!lenient)
                    fail(QStringLiteral("unterminated string literal: %1").arg(s.mid(start, 40)));
                i = n;
            } else {
                i = after;
            }
            push(Tok::Literal, start, i, value);
        } else if (c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
            const int at = s.indexOf(close, i + 1);
            if (at < 0) {
                if (!lenient)
                    fail(QStringLiteral("unterminated identifier: %1").arg(s.mid(start, 40)));
                i = n;
                push(Tok::QuotedIdent, start, i);
            } else {
                i = at + 1;
                push(Tok::QuotedIdent, start, i, s.mid(start + 1, at - start - 1));
            }
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s.at(i)))
                ++i;
            push(Tok::Word, start, i);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            while (i < n) {
                const QChar d = s.at(i);
                if (d.isLetterOrNumber() || d == QLatin1Char('.') || d == QLatin1Char('_')) {
                    ++i;
                } else if ((d == QLatin1Char('+') || d == QLatin1Char('-'))
                           && (s.at(i - 1) == QLatin1Char('e') || s.at(i - 1) == QLatin1Char('E'))
                           && !s.mid(start, 2).startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
                    ++i;
                } else {
                    break;
                }
            }
            push(Tok::Number, start, i);
        } else {
            // Operators of two characters stay together so that they pass unchanged.
            static const char *const pairs[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
            int len = 1;
            if (i + 1 < n) {
                const QString two = s.mid(i, 2);
                for (const char *p : pairs)
                    if (two == QLatin1String(p))
                        len = 2;
            }
            i += len;
            push(Tok::Punct, start, i);
        }
    }
    return tokens;
}

QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isWord(const Token &t, const char *word)
{
    return t.type == Tok::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &t, const char *p)
{
    return t.type == Tok::Punct && t.text == QLatin1String(p);
}

bool isIdentifier(const Token &t)
{
    return t.type == Tok::Word || t.type == Tok::QuotedIdent;
}

QString identifierName(const Token &t)
{
    return t.type == Tok::QuotedIdent ? t.value : t.text;
}

// "ALTER TABLE t ADD ( [IF NOT EXISTS] c type )". Returns false when the statement is of
// another form (it then runs as it stands).
bool translateAddColumn(const std::vector<Token> &sig, Statement &out)
{
    // sig holds the significant tokens without the closing semicolons.
    if (sig.size() < 7 || !isWord(sig[0], "ALTER") || !isWord(sig[1], "TABLE") || !isIdentifier(sig[2])
        || !isWord(sig[3], "ADD") || !isPunct(sig[4], "(") || !isPunct(sig.back(), ")"))
        return false;
    std::size_t i = 5;
    bool guard = false;
    if (i + 2 < sig.size() && isWord(sig[i], "IF") && isWord(sig[i + 1], "NOT") && isWord(sig[i + 2], "EXISTS")) {
        guard = true;
        i += 3;
    }
    if (i >= sig.size() - 1 || !isIdentifier(sig[i]))
        fail(QStringLiteral("syntax error in ALTER TABLE: column name expected"));
    const QString column = identifierName(sig[i]);
    ++i;
    QString type;
    int depth = 0;
    for (; i < sig.size() - 1; ++i) {
        const Token &t = sig[i];
        if (t.type == Tok::Literal)
            fail(QStringLiteral("syntax error in ALTER TABLE: a column type takes no literal"));
        if (isPunct(t, "("))
            ++depth;
        if (isPunct(t, ")")) {
            if (--depth < 0)
                fail(QStringLiteral("syntax error in ALTER TABLE near \")\""));
        }
        if (isPunct(t, ",") && depth == 0)
            fail(QStringLiteral("ALTER TABLE adds one column per statement"));
        if (isPunct(t, ";"))
            fail(QStringLiteral("syntax error in ALTER TABLE near \";\""));
        if (!type.isEmpty() && t.type == Tok::Word && type.back() != QLatin1Char('('))
            type += QLatin1Char(' ');
        type += t.type == Tok::QuotedIdent ? quoteIdentifier(t.value) : t.text;
    }
    if (depth != 0)
        fail(QStringLiteral("syntax error in ALTER TABLE: unbalanced parentheses"));
    if (type.isEmpty())
        fail(QStringLiteral("syntax error in ALTER TABLE: column type expected"));
    out.kind = Statement::AddColumnIfMissing;
    out.table = identifierName(sig[2]);
    out.column = column;
    out.columnType = type;
    out.ifNotExists = guard;
    out.sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                  .arg(quoteIdentifier(out.table), quoteIdentifier(column), type);
    return true;
}

} // namespace

Statement translate(const QString &statement)
{
    const std::vector<Token> tokens = tokenize(statement, false);

    // Significant tokens; a ";" may only close the statement.
    std::vector<Token> sig;
    std::vector<bool> spaceBefore;   // keeps the statement's own spacing (column names of expressions)
    bool closed = false;
    bool space = false;
    for (const Token &t : tokens) {
        if (t.type == Tok::Space) {
            space = true;
            continue;
        }
        if (isPunct(t, ";")) {
            closed = true;
            continue;
        }
        if (closed)
            fail(QStringLiteral("only one statement can be run at a time: %1").arg(statement.mid(t.start, 40)));
        sig.push_back(t);
        spaceBefore.push_back(space);
        space = false;
    }
    if (sig.empty())
        fail(QStringLiteral("empty statement"));

    Statement out;
    if (translateAddColumn(sig, out))
        return out;

    QString sql;
    sql.reserve(statement.size());
    for (std::size_t k = 0; k < sig.size(); ++k) {
        const Token &t = sig[k];
        if (k > 0 && spaceBefore[k])
            sql += QLatin1Char(' ');
        switch (t.type) {
        case Tok::Literal:
            sql += QLatin1Char('?');
            out.params << t.value;
            break;
        case Tok::QuotedIdent:
            sql += quoteIdentifier(t.value);
            break;
        case Tok::Word:
            if (t.text.compare(QLatin1String("SUBSTRING"), Qt::CaseInsensitive) == 0 && k + 1 < sig.size()
                && isPunct(sig[k + 1], "("))
                sql += QLatin1String("substr");
            else
                sql += t.text;
            break;
        case Tok::Punct:
            // Parameter markers would let SQLite bind values of its own choosing.
            if (t.text == QLatin1String("?") || t.text == QLatin1String(":") || t.text == QLatin1String("@")
                || t.text == QLatin1String("$") || t.text == QLatin1String("#"))
                fail(QStringLiteral("unrecognized token: \"%1\"").arg(t.text));
            if (t.text.at(0).unicode() < 0x20)
                fail(QStringLiteral("unrecognized token: character %1").arg(t.text.at(0).unicode()));
            sql += t.text;
            break;
        default:
            sql += t.text;
            break;
        }
    }
    out.sql = sql;
    return out;
}

QVector<bool> literalMask(const QString &text)
{
    QVector<bool> mask(text.size(), false);
    for (const Token &t : tokenize(text, true)) {
        if (t.type == Tok::Literal || t.type == Tok::QuotedIdent)
            for (int k = t.start; k < t.end; ++k)
                mask[k] = true;
    }
    return mask;
}

} // namespace SqlDialect
