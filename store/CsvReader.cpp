#include "store/CsvReader.h"

#include "store/ImportLimits.h"
#include "store/ImportTextDecoder.h"

#include <QBuffer>
#include <array>

namespace CsvReader {

namespace {
constexpr std::array<char16_t, 3> kDelimiters = {u';', u'\t', u','};   // in the order that wins a tie

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}
}   // namespace

QChar DetectDelimiter(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (int lineNo = 0; lineNo < 10 && i < n; ++lineNo) {
        std::array<int, 3> counts = {0, 0, 0};
        bool quoted = false;
        for (; i < n && (quoted || !isLineEnd(text[i])); ++i) {
            const QChar c = text[i];
            if (c == u'"') {
                quoted = !quoted;
                continue;
            }
            if (quoted)
                continue;
            for (size_t d = 0; d < kDelimiters.size(); ++d) {
                if (c == kDelimiters[d])
                    ++counts[d];
            }
        }
        if (i < n && text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        ++i;
        size_t best = 0;
        for (size_t d = 1; d < counts.size(); ++d) {
            if (counts[d] > counts[best])
                best = d;
        }
        if (counts[best] > 0)
            return QChar(kDelimiters[best]);
    }
    return QChar(u';');
}

namespace {

// Where a parse stands between two pieces of a text read piece by piece.
struct ParseState
{
    int line = 1;
    bool quotesOpen = true;   // false once a quote was never closed: the rest reads plainly
};

// Parses the records of text and gives each to sink. Unless final, text is only a first part
// of the whole: a record that reaches its end stays unread, and the return value says where
// it begins (the caller reads it again with more text behind it); final parses to the end.
// A quoted field that stays open over more than a row's worth of text counts as never
// closed, as it would at the end of the file.
qsizetype parseSome(QStringView text, QChar delimiter, ParseState &state, bool final, const ImportRecordSink &sink,
                    bool &stopped)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool tabIsBlank = delimiter != u'\t';
    QString quotedValue;
    qsizetype cellsBefore = 0;   // records mostly have as many cells as the one before

    while (i < n && !stopped) {
        const qsizetype recordStart = i;
        const int recordLine = state.line;
        const ParseState atStart = state;
        ImportRecord record;
        record.line = state.line;
        record.cells.reserve(cellsBefore);
        bool anyText = false;
        bool incomplete = false;
        for (;;) {
            qsizetype j = i;
            while (j < n && (text[j] == u' ' || (tabIsBlank && text[j] == u'\t')))
                ++j;
            bool readQuoted = false;
            if (state.quotesOpen && j < n && text[j] == u'"') {
                quotedValue.clear();
                int innerLines = 0;
                bool closed = false;
                qsizetype k = j + 1;
                while (k < n) {
                    const QChar c = text[k];
                    if (c == u'"') {
                        if (k + 1 < n && text[k + 1] == u'"') {
                            quotedValue += u'"';
                            k += 2;
                            continue;
                        }
                        if (k + 1 == n && !final)
                            break;   // the next piece may begin with the second quote of a pair
                        closed = true;
                        ++k;
                        break;
                    }
                    if (c == u'\r' || c == u'\n') {
                        if (c == u'\r' && k + 1 == n && !final)
                            break;   // its LF may begin the next piece
                        // A line break inside a field is kept as one LF, whatever the file used.
                        if (c == u'\r' && k + 1 < n && text[k + 1] == u'\n')
                            ++k;
                        quotedValue += u'\n';
                        ++innerLines;
                        ++k;
                        continue;
                    }
                    quotedValue += c;
                    ++k;
                }
                if (!closed && !final && k - recordStart <= ImportLimits::MaxRecordCharacters) {
                    incomplete = true;
                    break;
                }
                if (closed) {
                    // Text after the closing quote belongs to the field.
                    const qsizetype tail = k;
                    while (k < n && text[k] != delimiter && !isLineEnd(text[k]))
                        ++k;
                    if (k == n && !final) {
                        incomplete = true;
                        break;
                    }
                    state.line += innerLines;
                    quotedValue += text.sliced(tail, k - tail);
                    QString value = quotedValue.trimmed();
                    anyText = anyText || !value.isEmpty();
                    record.cells.append(std::move(value));
                    i = k;
                    readQuoted = true;
                } else {
                    state.quotesOpen = false;
                }
            }
            if (!readQuoted) {
                qsizetype k = i;
                while (k < n && text[k] != delimiter && !isLineEnd(text[k]))
                    ++k;
                if (k == n && !final) {
                    incomplete = true;
                    break;
                }
                QString value = text.sliced(i, k - i).trimmed().toString();
                anyText = anyText || !value.isEmpty();
                record.cells.append(std::move(value));
                i = k;
            }
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            if (i < n) {   // a line end
                if (text[i] == u'\r' && i + 1 == n && !final) {
                    incomplete = true;
                    break;
                }
                if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                ++i;
                ++state.line;
            }
            break;
        }
        if (incomplete) {
            // Read again, from the start of the record, once more text is there; a quote
            // given up on above stays given up on.
            const bool quotesOpen = state.quotesOpen && atStart.quotesOpen;
            state = atStart;
            state.quotesOpen = quotesOpen;
            state.line = recordLine;
            return recordStart;
        }
        cellsBefore = record.cells.size();
        if (anyText)
            stopped = !sink(std::move(record));
    }
    return i;
}

}   // namespace

std::vector<ImportRecord> Parse(QStringView text, QChar delimiter, int firstLine)
{
    std::vector<ImportRecord> records;
    ParseState state;
    state.line = firstLine;
    bool stopped = false;
    parseSome(
        text, delimiter, state, true,
        [&records](ImportRecord &&record) {
            records.push_back(std::move(record));
            return true;
        },
        stopped);
    return records;
}

ImportTable Read(QIODevice &device, const ImportRecordSink &sink, ImportLimits &limits, ImportEncoding encoding,
                 QChar delimiter)
{
    ImportTable table;
    table.format = ImportTable::Format::Text;
    ImportTextPieces pieces;
    if (!pieces.Start(device, encoding)) {
        table.error = QStringLiteral("Lesefehler");
        return table;
    }
    table.encoding = pieces.Encoding();
    table.byteOrderMark = pieces.ByteOrderMark();

    QString pending = pieces.Next();
    ParseState state;
    // "sep=;" alone on the first line.
    if (pending.size() >= 5 && QStringView(pending).first(4).compare(u"sep=", Qt::CaseInsensitive) == 0
        && (pending.size() == 5 || isLineEnd(pending[5]))) {
        const QChar hinted = pending[4];
        qsizetype next = 5;
        if (next < pending.size() && pending[next] == u'\r')
            ++next;
        if (next < pending.size() && pending[next] == u'\n')
            ++next;
        pending.remove(0, next);
        state.line = 2;
        table.delimiter = hinted;
    }
    if (!delimiter.isNull())
        table.delimiter = delimiter;
    else if (table.delimiter.isNull())
        table.delimiter = DetectDelimiter(pending);

    const ImportRecordSink counted = [&sink, &limits](ImportRecord &&record) {
        return limits.CountRecord(record) && sink(std::move(record));
    };
    bool stopped = false;
    for (;;) {
        const bool final = pieces.AtEnd();
        const qsizetype done = parseSome(pending, table.delimiter, state, final, counted, stopped);
        if (stopped || final)
            break;
        pending.remove(0, done);
        // A record that no line end closes within a row's worth of text.
        if (pending.size() > ImportLimits::MaxRecordCharacters) {
            limits.StartRow();
            limits.CountRowText(pending.size());
            break;
        }
        pending += pieces.Next();
    }
    if (limits.Exceeded())
        table.error = limits.Reason();
    else if (pieces.Failed())
        table.error = QStringLiteral("Lesefehler");
    return table;
}

ImportTable Read(const QByteArray &bytes, ImportEncoding encoding, QChar delimiter)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ImportLimits limits;
    std::vector<ImportRecord> records;
    ImportTable table = Read(
        buffer,
        [&records](ImportRecord &&record) {
            records.push_back(std::move(record));
            return true;
        },
        limits, encoding, delimiter);
    table.records = std::move(records);
    return table;
}

}   // namespace CsvReader
