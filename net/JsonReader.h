#pragma once
// A small lenient JSON reader for the job texts of the timing software.
//
// Reading rules the senders rely on:
// - a comma after the last element or member is accepted, and so is a missing comma
//   between two elements or members;
// - a UTF-8 byte-order mark at the start of the text is skipped;
// - reading stops after the first complete value; text behind it is ignored;
// - a text without a complete value, or whose value is not an object, gives no document.
// String escapes: \" \\ \/ \b \f \n \r \t \' and \uXXXX (surrogate pairs joined). After the
// escapes are resolved a string is read as UTF-8; one that is not valid UTF-8 reads as the
// empty text. Members keep their document order, and repeated names are all kept.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

class JsonDocument
{
public:
    enum class Kind : quint8 {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object
    };

    struct Node
    {
        Kind kind = Kind::Null;
        int firstChild = -1;    // first element or member (arrays and objects)
        int nextSibling = -1;   // next element or member of the same parent
        QString name;           // member name (members of objects)
        QString text;           // string value, number literal, "true"/"false"
    };

    // Reads the first complete value of the text; true when it is an object.
    bool Read(const char *data, qsizetype size);
    bool Read(const QByteArray &text) { return Read(text.constData(), text.size()); }

    bool IsEmpty() const { return m_nodes.empty(); }
    static constexpr int Root = 0;
    const Node &At(int index) const { return m_nodes[static_cast<size_t>(index)]; }

    // The first member of an object with this name, or -1.
    int Member(int object, QStringView name) const;
    // The member's value when it is a string; nothing when missing or of another kind.
    std::optional<QString> StringMember(int object, QStringView name) const;

    // Deeper nesting than this is refused (the text gives no document). The reader keeps the
    // open objects and arrays in a list of its own: nesting never becomes recursion.
    static constexpr int MaxDepth = 256;
    // Whether the last Read gave no document because of nesting deeper than MaxDepth.
    bool TooDeep() const { return m_tooDeep; }

private:
    std::vector<Node> m_nodes;
    bool m_tooDeep = false;
};

// Follows a text as it grows, datagram by datagram, and tells when its first value is
// complete, without reading the whole text again for each addition. It decides only where
// the first value can end; the document reader decides whether the text there is valid.
class JsonCompletionScanner
{
public:
    enum class State {
        Waiting,
        Complete,
        Hopeless
    };

    // Scans the part of text not seen before; text must be the earlier text plus additions.
    State Feed(const QByteArray &text);
    State Current() const { return m_state; }
    // Bytes up to and including the end of the first value (when Complete).
    qsizetype End() const { return m_end; }
    qsizetype Scanned() const { return m_pos; }
    // Hopeless because the first value nests deeper than JsonDocument::MaxDepth.
    bool TooDeep() const { return m_tooDeep; }
    void Reset() { *this = JsonCompletionScanner(); }

private:
    State m_state = State::Waiting;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_started = false;   // the opening brace has been seen
    bool m_tooDeep = false;
    bool m_inString = false;
    bool m_escape = false;
    std::vector<char> m_open;   // closing brackets still expected
};
