// Fuzz target of the JSON reader and its completion scanner.
// Properties: the scanner comes to the same state and end whether the text arrives whole,
// byte by byte or in pieces; where the reader reads a document the scanner has found its
// end, and the reader reads the same document from the text up to that end (reading stops
// after the first value); a document written out as strict JSON reads back the same.

#include "net/JsonReader.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>

namespace {

using Kind = JsonDocument::Kind;
using State = JsonCompletionScanner::State;

QString describe(State state, qsizetype end)
{
    const char *names[] = {"Waiting", "Complete", "Hopeless"};
    return QStringLiteral("%1 at %2").arg(QLatin1String(names[int(state)])).arg(end);
}

bool sameTree(const JsonDocument &a, int x, const JsonDocument &b, int y)
{
    const JsonDocument::Node &n = a.At(x);
    const JsonDocument::Node &m = b.At(y);
    if (n.kind != m.kind || n.name != m.name || n.text != m.text)
        return false;
    int c = n.firstChild;
    int d = m.firstChild;
    for (; c >= 0 && d >= 0; c = a.At(c).nextSibling, d = b.At(d).nextSibling) {
        if (!sameTree(a, c, b, d))
            return false;
    }
    return c < 0 && d < 0;
}

void writeString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) {
            out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
        } else {
            out += QString(c).toUtf8();
        }
    }
    out += '"';
}

// Strict JSON: commas everywhere, every string escaped.
void write(QByteArray &out, const JsonDocument &document, int node)
{
    const JsonDocument::Node &n = document.At(node);
    switch (n.kind) {
    case Kind::Null: out += "null"; break;
    case Kind::Boolean:
    case Kind::Number: out += n.text.toLatin1(); break;
    case Kind::String: writeString(out, n.text); break;
    case Kind::Array:
    case Kind::Object: {
        const bool object = n.kind == Kind::Object;
        out += object ? '{' : '[';
        for (int c = n.firstChild; c >= 0; c = document.At(c).nextSibling) {
            if (c != n.firstChild)
                out += ',';
            if (object) {
                writeString(out, document.At(c).name);
                out += ':';
            }
            write(out, document, c);
        }
        out += object ? '}' : ']';
        break;
    }
    }
}

// Piece lengths that follow from the text itself, so every input is cut its own way.
std::vector<qsizetype> pieceLengths(const QByteArray &text)
{
    quint32 state = quint32(text.size()) * 2654435761u + 1;
    for (const char c : text)
        state = state * 31 + quint8(c);
    std::vector<qsizetype> lengths;
    for (qsizetype total = 0; total < text.size();) {
        state = state * 1103515245u + 12345u;
        const qsizetype length = qMin<qsizetype>(1 + (state >> 16) % 64, text.size() - total);
        lengths.push_back(length);
        total += length;
    }
    return lengths;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));

    JsonCompletionScanner whole;
    whole.Feed(text);

    JsonCompletionScanner bytewise;
    QByteArray grown;
    for (const char c : text) {
        grown += c;
        bytewise.Feed(grown);
    }
    JsonCompletionScanner pieces;
    grown.clear();
    qsizetype at = 0;
    for (const qsizetype length : pieceLengths(text)) {
        grown += text.mid(at, length);
        at += length;
        pieces.Feed(grown);
    }
    for (const JsonCompletionScanner *other : {&bytewise, &pieces}) {
        LB_FUZZ_CHECK(other->Current() == whole.Current()
                          && (whole.Current() != State::Complete || other->End() == whole.End()),
                      describe(whole.Current(), whole.End()) + QStringLiteral(" whole, ")
                          + describe(other->Current(), other->End()) + QStringLiteral(" in pieces"));
    }

    JsonDocument document;
    const bool read = document.Read(text);
    LB_FUZZ_CHECK(!read || whole.Current() == State::Complete, describe(whole.Current(), whole.End()));
    if (whole.Current() == State::Complete) {
        JsonDocument first;
        const bool firstRead = first.Read(text.constData(), whole.End());
        LB_FUZZ_CHECK(firstRead == read, QStringLiteral("end %1").arg(whole.End()));
        LB_FUZZ_CHECK(!read || sameTree(document, JsonDocument::Root, first, JsonDocument::Root), QString());
    }
    if (!read)
        return 0;

    QByteArray strict;
    write(strict, document, JsonDocument::Root);
    JsonDocument again;
    LB_FUZZ_CHECK(again.Read(strict), QString::fromUtf8(strict));
    LB_FUZZ_CHECK(sameTree(document, JsonDocument::Root, again, JsonDocument::Root), QString::fromUtf8(strict));
    return 0;
}
