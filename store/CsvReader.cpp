#include "store/CsvReader.h"

#include "store/ImportTextDecoder.h"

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

std::vector<ImportRecord> Parse(QStringView text, QChar delimiter, int firstLine)
{
    std::vector<ImportRecord> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = firstLine;
    bool quotesOpen = true;   // false once a quote was never closed: the rest reads plainly
    const bool tabIsBlank = delimiter != u'\t';
    QString quotedValue;

    while (i < n) {
        ImportRecord record;
        record.line = line;
        bool anyText = false;
        for (;;) {
            qsizetype j = i;
            while (j < n && (text[j] == u' ' || (tabIsBlank && text[j] == u'\t')))
                ++j;
            bool readQuoted = false;
            if (quotesOpen && j < n && text[j] == u'"') {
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
                        closed = true;
                        ++k;
                        break;
                    }
                    if (c == u'\r' || c == u'\n') {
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
                if (closed) {
                    line += innerLines;
                    // Text after the closing quote belongs to the field.
                    const qsizetype tail = k;
                    while (k < n && text[k] != delimiter && !isLineEnd(text[k]))
                        ++k;
                    quotedValue += text.sliced(tail, k - tail);
                    const QString value = quotedValue.trimmed();
                    anyText = anyText || !value.isEmpty();
                    record.cells << value;
                    i = k;
                    readQuoted = true;
                } else {
                    quotesOpen = false;
                }
            }
            if (!readQuoted) {
                qsizetype k = i;
                while (k < n && text[k] != delimiter && !isLineEnd(text[k]))
                    ++k;
                const QString value = text.sliced(i, k - i).trimmed().toString();
                anyText = anyText || !value.isEmpty();
                record.cells << value;
                i = k;
            }
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            if (i < n) {   // a line end
                if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                ++i;
                ++line;
            }
            break;
        }
        if (anyText)
            records.push_back(std::move(record));
    }
    return records;
}

ImportTable Read(const QByteArray &bytes, ImportEncoding encoding, QChar delimiter)
{
    ImportTable table;
    table.format = ImportTable::Format::Text;
    const DecodedText decoded = ImportTextDecoder::Decode(bytes, encoding);
    table.encoding = decoded.encoding;
    table.byteOrderMark = decoded.byteOrderMark;
    QStringView text = decoded.text;
    int firstLine = 1;
    QChar hinted;
    // "sep=;" alone on the first line.
    if (text.size() >= 5 && text.first(4).compare(u"sep=", Qt::CaseInsensitive) == 0
        && (text.size() == 5 || isLineEnd(text[5]))) {
        hinted = text[4];
        qsizetype next = 5;
        if (next < text.size() && text[next] == u'\r')
            ++next;
        if (next < text.size() && text[next] == u'\n')
            ++next;
        text = text.sliced(qMin(next, text.size()));
        firstLine = 2;
    }
    table.delimiter = !delimiter.isNull() ? delimiter : !hinted.isNull() ? hinted : DetectDelimiter(text);
    table.records = Parse(text, table.delimiter, firstLine);
    return table;
}

}   // namespace CsvReader
