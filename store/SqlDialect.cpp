#include "store/SqlDialect.h"

#include "store/Errors.h"

#include <vector>

namespace SqlDialect {

namespace {

enum class Tok {
    Space,
    Word,
    Number,
    Literal,
    QuotedIdent,
    Punct
};

// A token is a range of the statement; its text is read from there when needed, so reading
// a statement allocates nothing per token.
struct Token
{
    Tok type;
    int start;
    int end;                    // one past the last character
    bool spaceBefore = false;   // translate: white space stood before it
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

// Finds the end of a literal that starts with the quote at pos. Returns the index after the
// closing quote, or -1 when the literal is not closed.
int literalEnd(QStringView s, int pos)
{
    const char16_t quote = s[pos].unicode();
    const int n = int(s.size());
    int i = pos + 1;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'\\') {
            if (i + 1 >= n)
                return -1;
            i += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote stands for the quote itself.
            if (i + 1 < n && s[i + 1].unicode() == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

// The value of the closed literal s[start, end): backslash escapes and doubled quotes decoded.
QString literalValue(QStringView s, int start, int end)
{
    const char16_t quote = s[start].unicode();
    const QStringView body = s.mid(start + 1, end - start - 2);
    qsizetype plain = 0;
    while (plain < body.size() && body[plain].unicode() != u'\\' && body[plain].unicode() != quote)
        ++plain;
    if (plain == body.size())
        return body.isEmpty() ? QString() : body.toString();
    QString value;
    value.reserve(body.size());
    value.append(body.left(plain));
    for (qsizetype i = plain; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c.unicode() == u'\\') {
            const QChar e = body[++i];   // a closed literal never ends in a lone backslash
            value.append(e == QLatin1Char('0') || e.unicode() == 0 ? QChar(0) : e);
        } else if (c.unicode() == quote) {
            value.append(c);   // the first of a doubled quote
            ++i;
        } else {
            value.append(c);
        }
    }
    return value;
}

bool isOperatorPair(char16_t a, char16_t b)
{
    switch (a) {
    case u'<': return b == u'=' || b == u'>' || b == u'<';
    case u'>': return b == u'=' || b == u'>';
    case u'!':
    case u'=': return b == u'=';
    case u'|': return b == u'|';
    default: return false;
    }
}

// Splits text into tokens. Comments ("-- ..." to the end of the line, "/* ... */") count as
// white space. lenient: an unterminated literal or identifier runs to the end instead of failing.
void tokenize(QStringView s, bool lenient, std::vector<Token> &tokens)
{
    tokens.clear();
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        Tok type;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            type = Tok::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            type = Tok::Space;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0 && !lenient)
                fail(QStringLiteral("unterminated comment in statement"));
            i = close < 0 ? n : int(close) + 2;
            type = Tok::Space;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int after = literalEnd(s, i);
            if (after < 0) {
                if (!lenient)
                    fail(QStringLiteral("unterminated string literal: %1").arg(s.mid(start, 40)));
                i = n;
            } else {
                i = after;
            }
            type = Tok::Literal;
        } else if (c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
            const qsizetype at = s.indexOf(close, i + 1);
            if (at < 0) {
                if (!lenient)
                    fail(QStringLiteral("unterminated identifier: %1").arg(s.mid(start, 40)));
                i = n;
            } else {
                i = int(at) + 1;
            }
            type = Tok::QuotedIdent;
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            type = Tok::Word;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            const bool hex =
                c == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'));
            while (i < n) {
                const QChar d = s[i];
                if (d.isLetterOrNumber() || d == QLatin1Char('.') || d == QLatin1Char('_')) {
                    ++i;
                } else if ((d == QLatin1Char('+') || d == QLatin1Char('-'))
                           && (s[i - 1] == QLatin1Char('e') || s[i - 1] == QLatin1Char('E')) && !hex) {
                    ++i;
                } else {
                    break;
                }
            }
            type = Tok::Number;
        } else {
            // Operators of two characters stay together so that they pass unchanged.
            i += i + 1 < n && isOperatorPair(c.unicode(), s[i + 1].unicode()) ? 2 : 1;
            type = Tok::Punct;
        }
        tokens.push_back(Token {type, start, i, false});
    }
}

QString quoteIdentifier(QStringView name)
{
    QString q;
    q.reserve(name.size() + 2);
    q += QLatin1Char('"');
    for (const QChar c : name) {
        if (c == QLatin1Char('"'))
            q += QLatin1Char('"');
        q += c;
    }
    q += QLatin1Char('"');
    return q;
}

// Reads tokens of one statement text.
struct Reader
{
    QStringView s;

    QStringView text(const Token &t) const { return s.mid(t.start, t.end - t.start); }
    // The name inside `...` or [...] (a closed identifier: translate reads strict text only).
    QStringView quotedName(const Token &t) const { return s.mid(t.start + 1, t.end - t.start - 2); }

    bool isWord(const Token &t, const char *word) const
    {
        return t.type == Tok::Word && text(t).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(const Token &t, char16_t p) const
    {
        return t.type == Tok::Punct && t.end - t.start == 1 && s[t.start].unicode() == p;
    }
    bool isIdentifier(const Token &t) const { return t.type == Tok::Word || t.type == Tok::QuotedIdent; }
    QStringView identifierName(const Token &t) const { return t.type == Tok::QuotedIdent ? quotedName(t) : text(t); }
};

// "ALTER TABLE t ADD ( [IF NOT EXISTS] c type )". Returns false when the statement is of
// another form (it then runs as it stands).
bool translateAddColumn(const Reader &r, const std::vector<Token> &sig, Statement &out)
{
    // sig holds the significant tokens without the closing semicolons.
    if (sig.size() < 7 || !r.isWord(sig[0], "ALTER") || !r.isWord(sig[1], "TABLE") || !r.isIdentifier(sig[2])
        || !r.isWord(sig[3], "ADD") || !r.isPunct(sig[4], u'(') || !r.isPunct(sig.back(), u')'))
        return false;
    std::size_t i = 5;
    bool guard = false;
    if (i + 2 < sig.size() && r.isWord(sig[i], "IF") && r.isWord(sig[i + 1], "NOT") && r.isWord(sig[i + 2], "EXISTS")) {
        guard = true;
        i += 3;
    }
    if (i >= sig.size() - 1 || !r.isIdentifier(sig[i]))
        fail(QStringLiteral("syntax error in ALTER TABLE: column name expected"));
    const QString column = r.identifierName(sig[i]).toString();
    ++i;
    QString type;
    int depth = 0;
    for (; i < sig.size() - 1; ++i) {
        const Token &t = sig[i];
        if (t.type == Tok::Literal)
            fail(QStringLiteral("syntax error in ALTER TABLE: a column type takes no literal"));
        if (r.isPunct(t, u'('))
            ++depth;
        if (r.isPunct(t, u')')) {
            if (--depth < 0)
                fail(QStringLiteral("syntax error in ALTER TABLE near \")\""));
        }
        if (r.isPunct(t, u',') && depth == 0)
            fail(QStringLiteral("ALTER TABLE adds one column per statement"));
        if (r.isPunct(t, u';'))
            fail(QStringLiteral("syntax error in ALTER TABLE near \";\""));
        if (!type.isEmpty() && t.type == Tok::Word && type.back() != QLatin1Char('('))
            type += QLatin1Char(' ');
        if (t.type == Tok::QuotedIdent)
            type += quoteIdentifier(r.quotedName(t));
        else
            type += r.text(t);
    }
    if (depth != 0)
        fail(QStringLiteral("syntax error in ALTER TABLE: unbalanced parentheses"));
    if (type.isEmpty())
        fail(QStringLiteral("syntax error in ALTER TABLE: column type expected"));
    out.kind = Statement::AddColumnIfMissing;
    out.table = r.identifierName(sig[2]).toString();
    out.column = column;
    out.columnType = type;
    out.ifNotExists = guard;
    out.sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                  .arg(quoteIdentifier(out.table), quoteIdentifier(column), type);
    return true;
}

bool isParameterMarker(char16_t c)
{
    return c == u'?' || c == u':' || c == u'@' || c == u'$' || c == u'#';
}

}   // namespace

Statement translate(const QString &statement)
{
    const Reader r {statement};
    std::vector<Token> tokens;
    tokens.reserve(std::size_t(statement.size() / 4) + 8);
    tokenize(statement, false, tokens);

    // Significant tokens, in place; a ";" may only close the statement. spaceBefore keeps the
    // statement's own spacing (column names of expressions).
    std::size_t kept = 0;
    qsizetype literals = 0;
    bool closed = false;
    bool space = false;
    for (const Token &t : tokens) {
        if (t.type == Tok::Space) {
            space = true;
            continue;
        }
        if (r.isPunct(t, u';')) {
            closed = true;
            continue;
        }
        if (closed)
            fail(QStringLiteral("only one statement can be run at a time: %1").arg(statement.mid(t.start, 40)));
        if (t.type == Tok::Literal)
            ++literals;
        Token &keep = tokens[kept++];
        keep = t;
        keep.spaceBefore = space;
        space = false;
    }
    tokens.resize(kept);
    const std::vector<Token> &sig = tokens;
    if (sig.empty())
        fail(QStringLiteral("empty statement"));

    Statement out;
    if (translateAddColumn(r, sig, out))
        return out;

    QString sql;
    sql.reserve(statement.size());
    out.params.reserve(literals);
    for (std::size_t k = 0; k < sig.size(); ++k) {
        const Token &t = sig[k];
        if (k > 0 && t.spaceBefore)
            sql += QLatin1Char(' ');
        switch (t.type) {
        case Tok::Literal:
            sql += QLatin1Char('?');
            out.params << literalValue(statement, t.start, t.end);
            break;
        case Tok::QuotedIdent: sql += quoteIdentifier(r.quotedName(t)); break;
        case Tok::Word:
            if (k + 1 < sig.size() && r.isPunct(sig[k + 1], u'(')
                && r.text(t).compare(QLatin1String("SUBSTRING"), Qt::CaseInsensitive) == 0)
                sql += QLatin1String("substr");
            else
                sql += r.text(t);
            break;
        case Tok::Punct: {
            const QStringView text = r.text(t);
            // Parameter markers would let SQLite bind values of its own choosing.
            if (text.size() == 1 && isParameterMarker(text[0].unicode()))
                fail(QStringLiteral("unrecognized token: \"%1\"").arg(text));
            if (text[0].unicode() < 0x20)
                fail(QStringLiteral("unrecognized token: character %1").arg(text[0].unicode()));
            sql += text;
            break;
        }
        default: sql += r.text(t); break;
        }
    }
    out.sql = std::move(sql);
    return out;
}

std::vector<Span> unsplittableSpans(QStringView text)
{
    std::vector<Token> tokens;
    tokenize(text, true, tokens);
    std::vector<Span> spans;
    for (const Token &t : tokens) {
        // A comment is a space token that does not begin with white space.
        const bool comment = t.type == Tok::Space && !text[t.start].isSpace();
        if (t.type == Tok::Literal || t.type == Tok::QuotedIdent || comment)
            spans.push_back(Span {t.start, t.end});
    }
    return spans;
}

}   // namespace SqlDialect
