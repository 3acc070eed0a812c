/*
 * Streams content.xml once and hands the filled rows of its first table to the sink as they end. A
 * start tag sets up the row or cell in hand, paragraphs fill the cell, and the end tag moves it
 * into the record or the record to the sink. The limits object is shared by the unpacking, the
 * text and the record counts. A passed limit is raised as an error on the XML reader, which ends
 * the loops, and its reason then becomes the table's error.
 */
#include "store/OdsReader.h"

#include "store/ImportLimits.h"
#include "store/ImportXml.h"
#include "store/XlsxReader.h"
#include "store/ZipArchive.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace OdsReader {

namespace {

// Repeated rows and columns (a table's unused remainder is written as one repeated row) are
// not multiplied beyond these.
constexpr int MaxColumns = 1024;
constexpr int MaxRowRepeat = 100000;
// A run of spaces (<text:s text:c="n"/>) is not made longer than this: a few bytes of a file
// must not become gigabytes of text.
constexpr int MaxSpaceRun = 1000;

// An attribute by its local name, whatever prefix the file gives its namespace.
QStringView attribute(const QXmlStreamAttributes &attributes, QStringView localName)
{
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == localName)
            return a.value();
    }
    return QStringView();
}

// Tells an attribute that is present but empty from one that is absent; attribute() gives an empty
// view for both.
bool hasAttribute(const QXmlStreamAttributes &attributes, QStringView localName)
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [localName](const QXmlStreamAttribute &a) { return a.name() == localName; });
}

// The text of a <text:p>: spans, spaces (<text:s text:c="n"/>), tabs and line breaks. All
// of it counts against the text one row may make.
QString paragraphText(ImportXml &xml)
{
    QString text;
    // The paragraph's own start tag has been read already, so the depth begins at 1. It reaches 0
    // on the paragraph's end tag, which is therefore consumed here and not seen by the loop in
    // Read. After a passed limit the text so far is returned, and the raised error stops Read.
    int depth = 1;
    const auto add = [&xml](qsizetype size) {
        if (xml.Limits.CountRowText(size))
            return true;
        xml.raiseError(xml.Limits.Reason());
        return false;
    };
    while (!xml.atEnd() && depth > 0) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Characters) {
            if (!add(xml.text().size()))
                break;
            text += xml.text();
        } else if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"s") {
                // A missing or unreadable count converts to 0 and is lifted to 1, as a bare space
                // element stands for one space; 3 gives three spaces, 5000 gives 1000.
                const int run = qBound(1, attribute(xml.attributes(), u"c").toInt(), MaxSpaceRun);
                // Counted before the string is built, so a run over the limit costs no memory.
                if (!add(run))
                    break;
                text += QString(run, u' ');
            } else if (xml.name() == u"tab")
                text += u'\t';
            else if (xml.name() == u"line-break")
                text += u'\n';
            else if (xml.name() == u"note" || xml.name() == u"annotation") {
                xml.skipCurrentElement();   // reads up to its end element
                // The skip has consumed the end tag too, so the EndElement branch will not take
                // this level back.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

// What is gathered of one cell between its start and end tag. hasText separates a cell with an
// empty paragraph, which stays empty, from one without any paragraph, which falls back to its
// value.
struct OdsCell
{
    QString valueType;
    QString value;
    QString text;
    bool hasText = false;
    int repeat = 1;
};

// Used only for cells without a paragraph. Other types than time and date are tried as a number,
// and what does not convert, such as "true" or an empty value, stays as it is.
QString valueText(const OdsCell &cell)
{
    if (cell.valueType == u"time")
        return DurationText(cell.value);
    if (cell.valueType == u"date") {
        // The first ten characters are the day, so "2024-03-05T14:30:00" becomes "05.03.2024"; a
        // time of day is left out.
        const QDate date = QDate::fromString(cell.value.left(10), Qt::ISODate);
        return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : cell.value;
    }
    bool ok = false;
    const double number = cell.value.toDouble(&ok);
    return ok ? XlsxReader::NumberText(number) : cell.value;
}

}   // namespace

QString DurationText(const QString &duration)
{
    // The groups are days, hours, minutes, seconds and the fraction. The T is required, so "P1D"
    // does not match and comes back unchanged.
    static const QRegularExpression pattern(
        QStringLiteral("^-?P(?:(\\d+)D)?T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:[.,](\\d+))?S)?$"));
    const QRegularExpressionMatch m = pattern.match(duration.trimmed());
    if (!m.hasMatch())
        return duration;
    // Days are folded into the hours: "P1DT2H3M4S" gives 24 + 2 = 26 and so "26:03:04". A part
    // that is absent captures nothing and counts as 0.
    const qint64 hours = m.captured(1).toLongLong() * 24 + m.captured(2).toLongLong();
    const qint64 minutes = m.captured(3).toLongLong();
    const qint64 seconds = m.captured(4).toLongLong();
    QString text = hours > 0
        ? QStringLiteral("%1:%2:%3")
              .arg(hours)
              .arg(minutes, 2, 10, QLatin1Char('0'))
              .arg(seconds, 2, 10, QLatin1Char('0'))
        : QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    // A fraction of zeros is dropped, any other keeps its digits behind a comma: "PT19M55.000S"
    // gives "19:55", "PT19M55.50S" gives "19:55,50".
    if (!m.captured(5).isEmpty() && m.captured(5).toInt() != 0)
        text += u',' + m.captured(5);
    return text;
}

ImportTable Read(const ZipArchive &zip, const ImportRecordSink &sink, ImportLimits &limits)
{
    ImportTable table;
    table.format = ImportTable::Format::Ods;
    std::unique_ptr<QIODevice> content = zip.IsOpen() ? zip.Open(QStringLiteral("content.xml"), limits) : nullptr;
    if (!content) {
        table.error = QStringLiteral("keine lesbare OpenDocument-Tabelle");
        return table;
    }

    ImportXml xml(content.get(), limits);
    int tables = 0;
    // Wider than the int of ImportRecord::line, so that the repeats can be added up first and the
    // range checked before the conversion.
    qint64 rowNumber = 0;
    ImportRecord record;
    bool inRow = false;
    int rowRepeat = 1;
    int pendingEmpty = 0;   // empty cells not yet added: they matter only before a filled one
    OdsCell cell;
    bool inCell = false;
    bool stopped = false;   // the sink wants no more records
    while (!xml.atEnd() && !stopped) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == u"table") {
                if (++tables > 1)
                    break;   // the first table only
            } else if (tables == 1 && name == u"table-row") {
                // There is only one record and one repeat count, so a nested row would wipe out
                // the cells of the row around it.
                if (inRow) {
                    xml.raiseError(QStringLiteral("eine Zeile steht in einer anderen"));
                    break;
                }
                inRow = true;
                record = ImportRecord();
                rowRepeat = qBound(1, attribute(xml.attributes(), u"number-rows-repeated").toInt(), MaxRowRepeat);
                pendingEmpty = 0;
                limits.StartRow();
            } else if (tables == 1 && (name == u"table-cell" || name == u"covered-table-cell")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                cell = OdsCell();
                cell.valueType = attribute(attributes, u"value-type").toString();
                for (const char16_t *valueName :
                     {u"value", u"date-value", u"time-value", u"boolean-value", u"string-value"}) {
                    // The first attribute present decides, even when it is empty; later names are
                    // then not looked at.
                    if (hasAttribute(attributes, valueName)) {
                        cell.value = attribute(attributes, valueName).toString();
                        break;
                    }
                }
                cell.repeat = qBound(1, attribute(attributes, u"number-columns-repeated").toInt(), MaxColumns);
                inCell = true;
            } else if (inCell && name == u"p") {
                // Paragraphs are joined by a line break. The test is on hasText, not on the text,
                // so that an empty first paragraph counts as one.
                if (cell.hasText)
                    cell.text += u'\n';
                cell.text += paragraphText(xml);
                cell.hasText = true;
            } else if (inCell && (name == u"annotation" || name == u"note")) {
                // The paragraphs of a comment would otherwise be taken for the cell's own text.
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (tables == 1 && inCell && (name == u"table-cell" || name == u"covered-table-cell")) {
                inCell = false;
                // The shown text goes before the stored value: a cell with value 0.5 that shows
                // "50 %" gives "50 %". A cell of blanks only counts as empty.
                const QString text = (cell.hasText ? cell.text : valueText(cell)).trimmed();
                if (text.isEmpty()) {
                    // Capped at each step, so many repeated cells cannot overflow the sum. Empty
                    // cells at the end of a row are never added to the record.
                    pendingEmpty = qMin(pendingEmpty + cell.repeat, MaxColumns);
                    continue;
                }
                // A text beyond the columns read is dropped, and the empty cells before it with it.
                if (record.cells.size() + pendingEmpty >= MaxColumns) {
                    // With 1000 cells and 24 pending ones the text would be cell 1025, so it is
                    // left out.
                    pendingEmpty = 0;
                    continue;
                }
                for (; pendingEmpty > 0; --pendingEmpty)
                    record.cells << QString();
                pendingEmpty = 0;
                // A repeated text is cut at the same border: 1020 cells and a repeat of 10 end at
                // 1024.
                for (int i = 0; i < cell.repeat && record.cells.size() < MaxColumns; ++i)
                    record.cells << text;
            } else if (tables == 1 && inRow && name == u"table-row") {
                inRow = false;
                if (record.cells.isEmpty()) {
                    // Keeps later line numbers true: after a filled row 1 and an empty row
                    // repeated 3 times, the next filled row is 5.
                    rowNumber += rowRepeat;   // empty rows only move the row number on
                    continue;
                }
                // Each repetition of a filled row is a row of its own and counts as one.
                for (int i = 0; i < rowRepeat && !stopped; ++i) {
                    if (++rowNumber > std::numeric_limits<int>::max()) {
                        limits.RowNumberTooLarge();
                        xml.raiseError(limits.Reason());
                        break;
                    }
                    record.line = int(rowNumber);
                    if (!limits.CountRecord(record)) {
                        // Leaves only the repetition loop here; the raised error makes atEnd()
                        // true and so ends the outer one. Records handed over before stay with the
                        // sink.
                        xml.raiseError(limits.Reason());
                        break;
                    }
                    ImportRecord copy = record;   // the cells are shared, not copied
                    // The sink may move from what it gets, so it is given the copy and the record
                    // stays whole for the next repetition.
                    stopped = !sink(std::move(copy));
                }
            }
        }
    }
    // Asked first, because a passed limit also shows as an XML error and would otherwise be
    // reported as a damaged table. A stop by the sink sets no error.
    if (limits.Exceeded())
        table.error = limits.Reason();
    else if (xml.hasError() && tables <= 1)
        table.error = QStringLiteral("die Tabelle ist beschädigt (%1)").arg(xml.errorString());
    return table;
}

}   // namespace OdsReader
