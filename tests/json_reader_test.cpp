// The lenient JSON reader of the job intake and the scanner that finds where a growing
// text's first value ends.

#include "net/JsonReader.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A compact rendering of a document: members in order, strings quoted as read.
QString render(const JsonDocument &doc, int node)
{
    const JsonDocument::Node &n = doc.At(node);
    switch (n.kind) {
    case JsonDocument::Kind::Null: return QStringLiteral("null");
    // Booleans and numbers keep the spelling of the source, so -1.5e3 is compared as text and not
    // as a value.
    case JsonDocument::Kind::Boolean:
    case JsonDocument::Kind::Number: return n.text;
    // Quotes inside the text are not escaped again. That is why the source "\"}" appears in the
    // expected renderings as ""}".
    case JsonDocument::Kind::String: return QLatin1Char('"') + n.text + QLatin1Char('"');
    case JsonDocument::Kind::Array:
    case JsonDocument::Kind::Object: {
        const bool object = n.kind == JsonDocument::Kind::Object;
        QStringList parts;
        // The children form a chain through nextSibling, and -1 ends it. An empty object or array
        // has -1 as its first child and renders as {} or [].
        for (int c = n.firstChild; c >= 0; c = doc.At(c).nextSibling)
            parts << (object ? doc.At(c).name + QLatin1Char(':') : QString()) + render(doc, c);
        return (object ? QStringLiteral("{") : QStringLiteral("[")) + parts.join(QLatin1Char(','))
            + (object ? QStringLiteral("}") : QStringLiteral("]"));
    }
    }
    return {};
}

// The word for "no document" cannot be mistaken for a rendering, because a document that was read
// is an object and its rendering starts with a brace.
QString read(const QByteArray &text)
{
    JsonDocument doc;
    return doc.Read(text) ? render(doc, JsonDocument::Root) : QStringLiteral("<none>");
}

struct DocumentCase
{
    const char *text;
    const char *expected;   // rendering, or "<none>" for no document
};

// Two tests use this table: one reads each text whole, the other feeds it to the scanner byte by
// byte and skips the rows without a document. A new row is therefore checked against both.
const DocumentCase documentCases[] = {
    {R"({"JIDS":"LBB1","SDIJ":"LBB1"})", R"({JIDS:"LBB1",SDIJ:"LBB1"})"},
    // commas behind the last element and member, as the demo sends them
    {R"({"ADD":[{"x":"1"},{"x":"2"},],})", R"({ADD:[{x:"1"},{x:"2"}]})"},
    // missing commas between members and between elements
    {R"({"a":"1" "b":"2" "c":["1" "2"]})", R"({a:"1",b:"2",c:["1","2"]})"},
    {"\xEF\xBB\xBF {\"a\":\"1\"}", R"({a:"1"})"},
    {" \r\n\t{\"a\" : \"1\" }", R"({a:"1"})"},
    // reading stops after the first value
    {R"({"a":"1"} garbage {"b":)", R"({a:"1"})"},
    {R"({"a":"1"}{"b":"2"})", R"({a:"1"})"},
    // repeated members stay, in document order
    {R"({"ADD":"1","PRINT":"x","ADD":"2"})", R"({ADD:"1",PRINT:"x",ADD:"2"})"},
    {R"({"n":-1.5e3,"i":3,"t":true,"f":false,"z":null,"o":{},"e":[]})",
     R"({n:-1.5e3,i:3,t:true,f:false,z:null,o:{},e:[]})"},
    // a brace inside a string is text
    {R"({"a":"}{][","b":"\"}"})", R"({a:"}{][",b:""}"})"},
    // no document
    {"", "<none>"},
    {"   ", "<none>"},
    {R"({"a":"1")", "<none>"},
    {R"({"a":"1)", "<none>"},
    {R"(["a"])", "<none>"},
    {R"("a")", "<none>"},
    {"3", "<none>"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "<none>"},
    {R"(garbage {"a":"1"})", "<none>"},
    {R"({"a" "1"})", "<none>"},
    {R"({a:"1"})", "<none>"},
    {R"({"a":"\x"})", "<none>"},
    {R"({"a":"\u12"})", "<none>"},
    {R"({"a":tru})", "<none>"},
    {R"({"a":01x})", "<none>"},
    {R"({"a":[1}})", "<none>"},
    {R"({"a":"1",,"b":"2"})", "<none>"},
};

TEST(JsonReader, ReadsDocumentsByTheSendersRules)
{
    for (const DocumentCase &c : documentCases)
        EXPECT_EQ(read(QByteArray(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(JsonReader, RefusesNestingBeyondTheLimitWithoutCrashing)
{
    // Ten levels over the limit, and every bracket is closed again. Only the depth can be the
    // reason for the refusal.
    const int deep = JsonDocument::MaxDepth + 10;
    const QByteArray text = "{\"a\":" + QByteArray(deep, '[') + QByteArray(deep, ']') + "}";
    EXPECT_EQ(read(text), QStringLiteral("<none>"));
    // Exactly the limit (the outer object counts) still reads, a million levels cost no stack.
    const int limit = JsonDocument::MaxDepth - 1;
    const QByteArray allowed = "{\"a\":" + QByteArray(limit, '[') + QByteArray(limit, ']') + "}";
    EXPECT_NE(read(allowed), QStringLiteral("<none>"));
    JsonDocument document;
    EXPECT_FALSE(document.Read("{\"a\":" + QByteArray(1000000, '[') + QByteArray(1000000, ']') + "}"));
    EXPECT_TRUE(document.TooDeep());
    // The same document is used again after the refusal. A new Read must clear the mark, or a job
    // of normal depth would be reported as too deep.
    EXPECT_TRUE(document.Read(allowed));
    EXPECT_FALSE(document.TooDeep());

    JsonCompletionScanner scanner;
    // None of the brackets is closed here. The scanner must give up as soon as the limit is
    // passed, and not wait for an end that could never be accepted.
    EXPECT_EQ(scanner.Feed("{\"a\":" + QByteArray(100000, '[')), JsonCompletionScanner::State::Hopeless);
    EXPECT_TRUE(scanner.TooDeep());
}

struct StringCase
{
    const char *literal;   // between the quotes of {"v":"..."}
    QString expected;
};

TEST(JsonReader, ResolvesEscapesAndReadsValuesAsUtf8)
{
    // The bad byte sequences are an overlong form (C0 AF), an encoded surrogate (ED A0 80), a code
    // point above U+10FFFF (F4 90 80 80) and a character cut short (C3). Half of a surrogate pair
    // written as an escape is treated in the same way.
    const StringCase cases[] = {
        {R"(a\"b)", QStringLiteral("a\"b")},
        {R"(a\\b)", QStringLiteral("a\\b")},
        {R"(a\/b)", QStringLiteral("a/b")},
        {R"(O\'Neill)", QStringLiteral("O'Neill")},
        {R"(\b\f\n\r\t)", QStringLiteral("\b\f\n\r\t")},
        {R"(M\u00fcller)", QStringLiteral("Müller")},
        {R"(M\u00FCller)", QStringLiteral("Müller")},
        {R"(\u0041\u20AC)", QStringLiteral("A€")},
        {R"(\ud83d\ude00)", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"M\xC3\xBCller", QStringLiteral("Müller")},
        {"M\\u00fc\xC3\xBC", QStringLiteral("Müü")},
        // a leading U+FEFF is a character of the value, raw or escaped
        {"\xEF\xBB\xBF"
         "A",
         QString(QChar(0xFEFF)) + QLatin1Char('A')},
        {R"(\ufeffA)", QString(QChar(0xFEFF)) + QLatin1Char('A')},
        // not UTF-8: the whole value reads as the empty text
        {"M\xFCller", QString()},
        {"\xC0\xAF", QString()},
        {"\xED\xA0\x80", QString()},
        {"\xF4\x90\x80\x80", QString()},
        {"abc\xC3", QString()},
        {R"(\ud83d)", QString()},
        {R"(\ude00x)", QString()},
        {R"(\ud83d\u0041)", QString()},
    };
    for (const StringCase &c : cases) {
        JsonDocument doc;
        ASSERT_TRUE(doc.Read("{\"v\":\"" + QByteArray(c.literal) + "\"}")) << c.literal;
        const std::optional<QString> value = doc.StringMember(JsonDocument::Root, u"v");
        // A value with bad bytes is present and empty, which is not the same as a missing member.
        // The document around it still reads.
        ASSERT_TRUE(value.has_value()) << c.literal;
        EXPECT_EQ(*value, c.expected) << c.literal;
    }

    JsonDocument withNul;
    ASSERT_TRUE(withNul.Read(QByteArray(R"({"v":"a\u0000b"})")));
    // The length is given explicitly, because a constructor that looks for the terminator would
    // stop at the NUL and keep only the "a".
    EXPECT_EQ(*withNul.StringMember(JsonDocument::Root, u"v"), QString(reinterpret_cast<const QChar *>(u"a\0b"), 3));
}

TEST(JsonReader, StringLookupTakesTheFirstMemberAndOnlyStrings)
{
    JsonDocument doc;
    ASSERT_TRUE(doc.Read(QByteArray(R"({"PL":3,"AK":"W40","AK":"W50","T":true,"N":null,"O":{},"A":["x"]})")));
    EXPECT_FALSE(doc.StringMember(JsonDocument::Root, u"PL").has_value());
    // With a repeated name the first member counts, although the document keeps both.
    EXPECT_EQ(doc.StringMember(JsonDocument::Root, u"AK"), std::optional<QString>(QStringLiteral("W40")));
    // The last name differs from "AK" only in case, so names are compared exactly.
    for (const char16_t *name : {u"T", u"N", u"O", u"A", u"missing", u"ak"})
        EXPECT_FALSE(doc.StringMember(JsonDocument::Root, name).has_value());
    EXPECT_EQ(doc.Member(JsonDocument::Root, u"missing"), -1);
}

TEST(JsonCompletionScanner, FindsTheEndOfTheFirstValueAcrossPieces)
{
    using State = JsonCompletionScanner::State;
    struct Case
    {
        std::vector<QByteArray> pieces;
        std::vector<State> states;
        qsizetype end;
    };
    // The end counts from the start of the whole text, including a byte order mark and leading
    // blanks. In the first case the pieces give 5 + 3 bytes and the closing brace is the ninth;
    // "tail" is not counted. The second case splits an escape between two pieces: its quote must
    // not close the string, and the end is 7 + 4 = 11.
    const Case cases[] = {
        {{"{\"a\":", "\"}\"", "}tail"}, {State::Waiting, State::Waiting, State::Complete}, 9},
        {{"{\"a\":\"\\", "\"}\"}"}, {State::Waiting, State::Complete}, 11},
        {{"\xEF", "\xBB", "\xBF{}"}, {State::Waiting, State::Waiting, State::Complete}, 5},
        {{"  ", "\n{\"x\":[{},[]]}", "{"}, {State::Waiting, State::Complete, State::Complete}, 16},
        {{"  x{}"}, {State::Hopeless}, 0},
        {{"[1]"}, {State::Hopeless}, 0},
        {{"{\"a\":[", "}"}, {State::Waiting, State::Hopeless}, 0},
        {{"\xEF\xBB", "x{}"}, {State::Waiting, State::Hopeless}, 0},
    };
    for (const Case &c : cases) {
        JsonCompletionScanner scanner;
        QByteArray text;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            text += c.pieces[i];
            // Feed gets the whole text collected so far, not just the new piece. Once a value is
            // complete, further text does not change the state.
            EXPECT_EQ(scanner.Feed(text), c.states[i]) << text.constData();
        }
        // The end has a meaning only for a complete value. The zeros in the other cases are not
        // compared.
        if (scanner.Current() == State::Complete) {
            EXPECT_EQ(scanner.End(), c.end) << text.constData();
        }
    }
}

TEST(JsonCompletionScanner, AgreesWithTheReaderByteByByte)
{
    for (const DocumentCase &c : documentCases) {
        const QByteArray text(c.text);
        JsonDocument whole;
        // The scanner is only held to the texts that the reader accepts.
        if (!whole.Read(text))
            continue;
        JsonCompletionScanner scanner;
        QByteArray grown;
        for (char byte : text) {
            grown += byte;
            // Stops at the first state other than Waiting. Giving up too early would therefore
            // show in the check below, and so would a text that never completes.
            if (scanner.Feed(grown) != JsonCompletionScanner::State::Waiting)
                break;
        }
        ASSERT_EQ(scanner.Current(), JsonCompletionScanner::State::Complete) << c.text;
        // The part up to the reported end must read as the same document as the whole text. An end
        // that came too early would cut the value off and give no document.
        EXPECT_EQ(read(text.left(scanner.End())), QString::fromUtf8(c.expected)) << c.text;
    }
}

}   // namespace
