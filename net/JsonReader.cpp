/*
 * Finds where the first JSON object ends in a text that arrives in pieces, and turns that object
 * into a flat list of nodes. JobIntake feeds its growing buffer to JsonCompletionScanner, which
 * matches only brackets and strings; once that says Complete, JsonDocument::Read parses the text
 * up to the scanner's end in one go. Parser fills the document's node vector, where parents,
 * children and siblings refer to one another by index and a negative index ends a chain. Member
 * and StringMember walk those links. Scanner and parser use the same whitespace, byte-order mark
 * and depth limit, so a change to one needs the same change in the other.
 */
#include "net/JsonReader.h"

#include <QHash>
#include <QStringDecoder>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char *s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // min is the smallest code point that needs this many bytes; it exposes overlong forms. C0
        // AF decodes to 0x2F, which is below 0x80, and is refused.
        int follow = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if ((c & 0xE0) == 0xC0) {
            follow = 1;
            min = 0x80;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            min = 0x800;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            min = 0x10000;
            cp = c & 0x07;
        } else
            return false;
        // The last continuation byte sits at i + follow, so a sequence cut off by the end of the
        // text is refused before it is read.
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k) {
            const unsigned char f = s[i + k];
            if ((f & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (f & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return true;
}

// Encodes one code point: U+00E4 gives C3 A4. Surrogates are not checked here; parseString keeps
// them out.
void appendUtf8(QByteArray &out, unsigned cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// Gives -1 for anything but a hex digit, which readHex4 takes as the end of the parse.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Just the four whitespace characters of JSON; a no-break space, for instance, is not skipped and
// makes the text invalid.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The casts matter: where char is signed, a plain comparison of s[0] with 0xEF would never be
// true.
bool startsWithBom(const char *s, qsizetype n)
{
    return n >= 3 && uchar(s[0]) == 0xEF && uchar(s[1]) == 0xBB && uchar(s[2]) == 0xBF;
}

// A single pass over the bytes with m_p as the read position. On failure m_p and the nodes stay as
// they are at that point; Read throws the nodes away.
class Parser
{
public:
    Parser(const char *data, qsizetype size, std::vector<JsonDocument::Node> &nodes)
        : m_p(data), m_end(data + size), m_nodes(nodes)
    {}

    // Reads the value into node: objects and arrays with an explicit stack of the open ones,
    // so that nesting costs no recursion; deeper than JsonDocument::MaxDepth gives no value.
    bool parseDocument(int node)
    {
        struct Open
        {
            int node;
            int last;   // its last child so far, -1 for none
            JsonDocument::Kind kind;
            char closing;
        };
        // For {"a":[1]} node 0 is opened as the object, node 1 is made for "a" and opened as the
        // array, node 2 takes the 1; then ']' and '}' empty the stack and the result is true. Text
        // behind the last closing bracket is not looked at.
        std::vector<Open> open;
        for (;;) {
            // A value for node.
            skipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '{' || *m_p == '[') {
                // Tested before the push, so exactly MaxDepth open containers are allowed and the
                // next one fails, as in the scanner.
                if (int(open.size()) >= JsonDocument::MaxDepth) {
                    tooDeep = true;
                    return false;
                }
                const bool object = *m_p == '{';
                const JsonDocument::Kind kind = object ? JsonDocument::Kind::Object : JsonDocument::Kind::Array;
                m_nodes[node].kind = kind;
                ++m_p;
                open.push_back({node, -1, kind, object ? '}' : ']'});
            } else if (!parseScalar(node)) {
                return false;
            } else if (open.empty()) {
                return true;
            } else {
                afterElement();
            }
            // The next member or element of the innermost open container, closing those that end.
            for (;;) {
                skipSpace();
                if (m_p >= m_end)
                    return false;
                // The reference holds only until the next push_back on open; link must therefore
                // update top.last before the outer loop opens the child.
                Open &top = open.back();
                // Looking for the closing bracket before a name or value lets empty containers
                // through, and also a comma before the bracket, as in [1,].
                if (*m_p == top.closing) {
                    ++m_p;
                    open.pop_back();
                    if (open.empty())
                        return true;
                    // The container just closed is itself an element of the one around it, so a
                    // comma may follow it too.
                    afterElement();
                    continue;
                }
                QString name;
                if (top.kind == JsonDocument::Kind::Object && !parseMemberName(name))
                    return false;
                // Adding a node can move the whole vector; nodes are therefore addressed by index
                // and no reference to one is kept across this call.
                const int child = newNode();
                if (top.kind == JsonDocument::Kind::Object)
                    m_nodes[child].name = intern(name);
                link(top.node, top.last, child);
                node = child;
                break;
            }
        }
    }

    bool tooDeep = false;

private:
    // A comma after an element or member is taken; a missing one is accepted.
    void afterElement()
    {
        // [1 2] thus reads as two elements. Only one comma is taken: in [1,,2] the second one is
        // read as a value and fails.
        skipSpace();
        if (m_p < m_end && *m_p == ',')
            ++m_p;
    }

    bool parseScalar(int node)
    {
        switch (*m_p) {
        case '"': {
            m_nodes[node].kind = JsonDocument::Kind::String;
            // Writing straight into the node is possible because parseString adds no nodes, so the
            // reference cannot dangle.
            return parseString(m_nodes[node].text);
        }
        case 't': return parseWord(node, "true", JsonDocument::Kind::Boolean);
        case 'f': return parseWord(node, "false", JsonDocument::Kind::Boolean);
        case 'n': return parseWord(node, "null", JsonDocument::Kind::Null);
        default: return parseNumber(node);
        }
    }

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    int newNode()
    {
        m_nodes.emplace_back();
        return static_cast<int>(m_nodes.size()) - 1;
    }

    // Links child behind last; returns child.
    void link(int parent, int &last, int child)
    {
        // The caller's last is moved on here, so appending takes the same time however many
        // siblings there are.
        if (last < 0)
            m_nodes[parent].firstChild = child;
        else
            m_nodes[last].nextSibling = child;
        last = child;
    }

    // A member's name and its colon.
    bool parseMemberName(QString &name)
    {
        if (*m_p != '"' || !parseString(name))
            return false;
        skipSpace();
        if (m_p >= m_end || *m_p != ':')
            return false;
        ++m_p;
        return true;
    }

    bool parseWord(int node, const char *word, JsonDocument::Kind kind)
    {
        const qsizetype n = qstrlen(word);
        if (m_end - m_p < n || qstrncmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        m_nodes[node].kind = kind;
        // A Boolean keeps its word as text; for null the text stays empty and only the kind tells
        // it from an empty string.
        if (kind == JsonDocument::Kind::Boolean)
            m_nodes[node].text = QString::fromLatin1(word);
        return true;
    }

    bool parseNumber(int node)
    {
        // The number is checked but not converted: its spelling is kept, so 1.50 stays "1.50" and
        // no precision is lost. Leading zeros pass; "-", "1." and "1e" fail. Any character that
        // starts no other value also ends here and fails for lack of digits.
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        const char *digits = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == digits)
            return false;
        if (m_p < m_end && *m_p == '.') {
            ++m_p;
            const char *fraction = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == fraction)
                return false;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char *exponent = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == exponent)
                return false;
        }
        m_nodes[node].kind = JsonDocument::Kind::Number;
        m_nodes[node].text = QString::fromLatin1(start, m_p - start);
        return true;
    }

    bool readHex4(unsigned &value)
    {
        if (m_end - m_p < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(m_p[i]);
            if (h < 0)
                return false;
            value = (value << 4) | unsigned(h);
        }
        // Moves on only after all four digits are good; on failure m_p still stands at the first
        // of them.
        m_p += 4;
        return true;
    }

    // Reads a string starting at the opening quote. Invalid UTF-8 gives the empty text.
    bool parseString(QString &out)
    {
        ++m_p;
        const char *start = m_p;
        bool plainAscii = true;
        while (m_p < m_end && *m_p != '"' && *m_p != '\\') {
            if (uchar(*m_p) >= 0x80)
                plainAscii = false;
            ++m_p;
        }
        if (m_p >= m_end)
            return false;
        // Most of the work is spared for a string without escapes or non-ASCII bytes: it needs
        // neither the byte buffer nor the UTF-8 check.
        if (*m_p == '"' && plainAscii) {
            out = QString::fromLatin1(start, m_p - start);
            ++m_p;
            return true;
        }

        // Takes over what the first loop has passed; the second loop goes on from m_p, and does
        // nothing if the closing quote is already there.
        QByteArray bytes(start, m_p - start);
        bool valid = true;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p != '\\') {
                bytes.append(*m_p++);
                continue;
            }
            ++m_p;
            if (m_p >= m_end)
                return false;
            const char c = *m_p++;
            switch (c) {
            case '"': bytes.append('"'); break;
            case '\\': bytes.append('\\'); break;
            case '/': bytes.append('/'); break;
            case '\'': bytes.append('\''); break;
            case 'b': bytes.append('\b'); break;
            case 'f': bytes.append('\f'); break;
            case 'n': bytes.append('\n'); break;
            case 'r': bytes.append('\r'); break;
            case 't': bytes.append('\t'); break;
            case 'u': {
                unsigned unit = 0;
                if (!readHex4(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' && m_p[1] == 'u') {
                    const char *back = m_p;
                    m_p += 2;
                    unsigned low = 0;
                    if (readHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        appendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        break;
                    }
                    // The second escape was no low surrogate: go back, so that the outer loop
                    // reads it as an escape of its own.
                    m_p = back;
                }
                if (unit >= 0xD800 && unit <= 0xDFFF)
                    valid = false;   // a lone surrogate stands for no character
                else
                    appendUtf8(bytes, unit);
                break;
            }
            // An unknown escape ends the whole parse, unlike bad UTF-8, which costs only this one
            // string its value.
            default: return false;
            }
        }
        if (m_p >= m_end)
            return false;
        ++m_p;
        // Checked after the escapes are resolved, over raw and decoded bytes together. The parse
        // goes on either way, so the other members stay readable.
        valid = valid && validUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
        // QString::fromUtf8 drops a leading U+FEFF as a byte-order mark; in a string it is a
        // character of the value.
        out =
            valid ? QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom)(bytes) : QString();
        return true;
    }

    // Member names repeat in every row; one shared copy of each keeps the document small.
    QString intern(const QString &name)
    {
        auto it = m_names.constFind(name);
        // Returning the stored QString shares its data by Qt's implicit sharing; the copy just
        // parsed is dropped.
        if (it != m_names.constEnd())
            return *it;
        m_names.insert(name, name);
        return name;
    }

    const char *m_p;
    const char *m_end;
    std::vector<JsonDocument::Node> &m_nodes;
    QHash<QString, QString> m_names;
};

}   // namespace

// Replaces the earlier content. The nodes hold their own copies of the text, so the caller may
// change its buffer afterwards.
bool JsonDocument::Read(const char *data, qsizetype size)
{
    m_nodes.clear();
    m_tooDeep = false;
    if (startsWithBom(data, size)) {
        data += 3;
        size -= 3;
    }
    qsizetype i = 0;
    while (i < size && isSpace(data[i]))
        ++i;
    // Only an object is accepted at the top, the same condition the scanner sets. The parser gets
    // the text from data on and skips the whitespace again itself.
    if (i >= size || data[i] != '{')
        return false;
    Parser parser(data, size, m_nodes);
    // The root must exist before parsing, since parseDocument fills a node it is given.
    m_nodes.emplace_back();
    if (!parser.parseDocument(Root)) {
        m_tooDeep = parser.tooDeep;
        // Leaves no half-built tree behind: with no nodes, Member answers -1 for every index.
        m_nodes.clear();
        return false;
    }
    return true;
}

// A linear search through the children; if a name occurs twice, the first one counts. A negative
// or too large index, or a node that is no object, gives -1, so a failed lookup can be passed on
// as it is.
int JsonDocument::Member(int object, QStringView name) const
{
    if (object < 0 || object >= int(m_nodes.size()) || At(object).kind != Kind::Object)
        return -1;
    for (int c = At(object).firstChild; c >= 0; c = At(c).nextSibling) {
        if (At(c).name == name)
            return c;
    }
    return -1;
}

// A number, Boolean or null counts as absent here, though the first two have a text. In
// JobIntake::addRows such a value leaves the previous element's in place.
std::optional<QString> JsonDocument::StringMember(int object, QStringView name) const
{
    const int member = Member(object, name);
    if (member < 0 || At(member).kind != Kind::String)
        return std::nullopt;
    return At(member).text;
}

// Expects the whole text collected so far, not just the new piece: m_pos remembers how far it was
// scanned. The text may only grow between calls. Complete says that the brackets match, not that
// the JSON is valid; {abc} is Complete and still refused by Read.
JsonCompletionScanner::State JsonCompletionScanner::Feed(const QByteArray &text)
{
    if (m_state != State::Waiting)
        return m_state;
    const char *s = text.constData();
    const qsizetype n = text.size();

    if (!m_started) {
        if (m_pos == 0) {
            // A byte-order mark may arrive split over datagrams; wait until it is whole.
            static const char bom[] = "\xEF\xBB\xBF";
            // With one or two matching bytes the position stays 0, so the next call compares from
            // the start again.
            const qsizetype have = qMin<qsizetype>(n, 3);
            if (have > 0 && qstrncmp(s, bom, have) == 0) {
                if (have < 3)
                    return m_state;
                m_pos = 3;
            }
        }
        while (m_pos < n && isSpace(s[m_pos]))
            ++m_pos;
        if (m_pos >= n)
            return m_state;
        if (s[m_pos] != '{')
            return m_state = State::Hopeless;   // never an object, whatever follows
        m_started = true;
        m_open.push_back('}');
        ++m_pos;
    }

    // Going byte by byte is enough even if a piece ends inside a character: the bytes of a
    // multi-byte UTF-8 character are all 0x80 or above and cannot look like a quote or bracket.
    for (; m_pos < n; ++m_pos) {
        const char c = s[m_pos];
        // String and escape state outlive the call. If a piece ends in a backslash, the quote that
        // opens the next piece still counts as escaped.
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
            continue;
        }
        switch (c) {
        case '"': m_inString = true; break;
        case '{': m_open.push_back('}'); break;
        case '[': m_open.push_back(']'); break;
        case '}':
        case ']':
            // m_open holds the closing bracket each open container expects. It is not empty here,
            // because closing the outermost one returns at once.
            if (m_open.back() != c)
                return m_state = State::Hopeless;
            m_open.pop_back();
            if (m_open.empty()) {
                // The return skips the loop's own step, so it is made here: m_end is a length that
                // includes the last brace, 7 for {"a":1}, and counts from the start of the text
                // with any byte-order mark.
                ++m_pos;
                m_end = m_pos;
                return m_state = State::Complete;
            }
            break;
        default: break;
        }
        if (int(m_open.size()) > JsonDocument::MaxDepth) {
            m_tooDeep = true;
            return m_state = State::Hopeless;
        }
    }
    return m_state;
}
