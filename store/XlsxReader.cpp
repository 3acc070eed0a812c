/*
 * Turns the first worksheet into records of text and hands them to a sink row by row. Read first
 * gathers the paths of the parts, the shared strings and the cell styles, because a cell holds
 * only indexes into the last two. readSheet then walks the sheet once, and cellText makes the
 * shown text of each cell, with the number formats deciding between time, date and plain number.
 * One ImportLimits goes through all steps. The archive allows one open member at a time, so each
 * step lets go of its stream before the next begins.
 */
#include "store/XlsxReader.h"

#include "store/ImportLimits.h"
#include "store/ImportXml.h"
#include "store/ZipArchive.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace XlsxReader {

namespace {

// Columns beyond this are not read (Excel itself has 16,384).
constexpr int MaxColumns = 1024;
// Cell styles beyond this are not read (Excel's own limit is 64,000).
constexpr size_t MaxStyles = 65536;

QString workbookPath(const QString &target)
{
    // Targets are relative to xl/ unless they start at the archive's root.
    if (target.startsWith(u'/'))
        return target.mid(1);
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while "/xl/styles.xml" above
    // only loses its slash. Archive names have no leading slash.
    return QStringLiteral("xl/") + target;
}

// The paths start with the usual names, which stay in force when the workbook's relations do not
// give others.
struct Workbook
{
    QString sheetPath = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sharedStringsPath = QStringLiteral("xl/sharedStrings.xml");
    QString stylesPath = QStringLiteral("xl/styles.xml");
    bool date1904 = false;
};

// Works in two steps: the workbook names its first sheet only by a relation id, and the relations
// file maps that id to a path.
Workbook readWorkbook(const ZipArchive &zip, ImportLimits &limits)
{
    Workbook book;
    QString firstSheetId;
    std::unique_ptr<QIODevice> workbook = zip.Open(QStringLiteral("xl/workbook.xml"), limits);
    ImportXml xml(workbook.get(), limits);
    // Open gives null for a missing member. The loop is then skipped and the defaults stay.
    while (workbook && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const auto value = xml.attributes().value(QStringLiteral("date1904"));
            book.date1904 = value == u"1" || value == u"true";
        } else if (xml.name() == u"sheet" && firstSheetId.isEmpty()) {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                // name() leaves out the namespace prefix, so r:id is found whatever prefix the
                // file uses, and sheetId is not mistaken for it.
                if (attribute.name() == u"id")
                    firstSheetId = attribute.value().toString();
            }
        }
    }
    // The archive's next member may be opened only when this stream is gone. xml must not be read
    // after this.
    workbook.reset();
    std::unique_ptr<QIODevice> relations = zip.Open(QStringLiteral("xl/_rels/workbook.xml.rels"), limits);
    ImportXml rels(relations.get(), limits);
    while (relations && !rels.atEnd()) {
        if (rels.readNext() != QXmlStreamReader::StartElement || rels.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = rels.attributes();
        const QString type = attributes.value(QStringLiteral("Type")).toString();
        const QString target = workbookPath(attributes.value(QStringLiteral("Target")).toString());
        // The id is compared first, since a workbook can have many sheets and their type alone
        // would not tell which is the first. For the other two parts the end of the type is
        // enough.
        if (!firstSheetId.isEmpty() && attributes.value(QStringLiteral("Id")) == firstSheetId)
            book.sheetPath = target;
        else if (type.endsWith(QLatin1String("/sharedStrings")))
            book.sharedStringsPath = target;
        else if (type.endsWith(QLatin1String("/styles")))
            book.stylesPath = target;
    }
    return book;
}

// The text of the element the reader stands on (<si> or <is>): every <t> inside it (with
// whatever its child elements hold), without the phonetic runs. Read token by token: the
// nesting of the file never becomes recursion.
QString richText(ImportXml &xml)
{
    QString text;
    // 1 stands for the element itself, so the loop ends on its end tag and the caller goes on
    // behind it. In <si><r><t>Ab</t></r><rPh><t>x</t></rPh></si> the first <t> opens at depth 3
    // and gives "Ab". The <rPh> opens at depth 2 and hides the <t> inside it.
    int depth = 1;
    int phoneticDepth = 0;   // depth of the open <rPh>, 0 outside
    int textDepth = 0;       // depth of the open <t>, 0 outside
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (phoneticDepth == 0 && textDepth == 0) {
                if (xml.name() == u"rPh")
                    phoneticDepth = depth;
                else if (xml.name() == u"t")
                    textDepth = depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before depth goes down, because the start tag noted its depth after
            // counting itself. depth is at least 1 here, so the 0 for "outside" never matches.
            if (depth == phoneticDepth)
                phoneticDepth = 0;
            if (depth == textDepth)
                textDepth = 0;
            --depth;
        } else if (token == QXmlStreamReader::Characters && textDepth > 0) {
            // Counted before it is appended, so text does not grow by the piece that passes the
            // limit.
            if (!xml.Limits.CountRowText(xml.text().size())) {
                xml.raiseError(xml.Limits.Reason());
                break;
            }
            text += xml.text();
        }
    }
    return text;
}

// The shared strings, each trimmed once: cells refer to them and share their text.
std::vector<QString> readSharedStrings(const ZipArchive &zip, const QString &path, ImportLimits &limits)
{
    std::vector<QString> strings;
    std::unique_ptr<QIODevice> stream = zip.Open(path, limits);
    if (!stream)
        return strings;
    ImportXml xml(stream.get(), limits);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            // richText counts its pieces as text of a row, so each string begins a row of its own
            // for the limits.
            limits.StartRow();
            QString text = richText(xml).trimmed();
            // The strings read so far are returned without an error. Read finds the passed limit
            // in limits afterwards.
            if (!limits.CountSharedString(text.size()))
                break;
            // Empty strings are kept too: cells refer to strings by position, and leaving one out
            // would shift all that follow.
            strings.push_back(std::move(text));
        }
    }
    limits.StartRow();
    return strings;
}

// The codes of the built-in time formats, which a workbook does not write out.
QString builtInTimeFormat(int numFmtId)
{
    // TimeText needs these codes to see which parts to show. With an empty code it would show
    // hours, so 45 would give "0:19:55" in place of "19:55".
    switch (numFmtId) {
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    default: return QString();
    }
}

// The defaults also serve for a cell whose style is not in the list: it shows as a plain number.
struct CellFormat
{
    NumberKind kind = NumberKind::Plain;
    QString code;
};

// The number format of each cell style (the s attribute of a cell).
std::vector<CellFormat> readStyles(const ZipArchive &zip, const QString &path, ImportLimits &limits)
{
    QHash<int, QString> codes;
    std::vector<CellFormat> formats;
    std::unique_ptr<QIODevice> stream = zip.Open(path, limits);
    if (!stream)
        return formats;
    ImportXml xml(stream.get(), limits);
    // <xf> also occurs in cellStyleXfs. Only those in cellXfs are counted by a cell's s attribute,
    // and taking the others would shift the indexes.
    bool inCellXfs = false;
    while (!xml.atEnd() && formats.size() < MaxStyles && codes.size() < qsizetype(MaxStyles)) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                codes.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt(),
                             xml.attributes().value(QStringLiteral("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.name() == u"xf" && inCellXfs) {
                const int id = xml.attributes().value(QStringLiteral("numFmtId")).toInt();
                // A code written in the file wins over the built-in one. This works in one pass
                // because a stylesheet lists its numFmt elements ahead of cellXfs.
                const QString code = codes.value(id, builtInTimeFormat(id));
                formats.push_back({KindOfFormat(id, code), code});
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return formats;
}

// "C12" -> 2 (the column, from 0); -1 when the reference has no letters.
int columnOf(QStringView reference)
{
    // Letters are digits from 1 to 26 in base 26, and the first other character ends them. "AB12"
    // gives 1, then 1 * 26 + 2 = 28, and less one the column 27.
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else
            break;
        // Three letters reach at most column 18277 (ZZZ), so column cannot overflow. A longer run
        // counts as no reference.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

QString dateText(double serial, bool date1904)
{
    // The whole part is the day, and the time of day is dropped. Serial 1 gives 01.01.1900 and 59
    // gives 28.02.1900. Both 60, the day that never was, and 61 give 01.03.1900. With date1904
    // serial 0 is 01.01.1904.
    const qint64 days = qint64(std::floor(serial));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else
        // Excel counts 29 February 1900, which never was; serials from 61 on are one day late.
        date = days >= 61 ? QDate(1899, 12, 30).addDays(days) : QDate(1899, 12, 31).addDays(days);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : NumberText(serial);
}

QString isoDateText(const QString &iso)
{
    // The first ten characters are the date: "2024-05-17T08:30:00" becomes "17.05.2024". A text
    // that is no date comes back unchanged.
    const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : iso;
}

// What is known of one cell between its start and end tag. Type and style come with the start tag
// and the value later, so the text is made only at the end tag.
struct SheetCell
{
    int column = -1;
    QString type;
    int style = 0;
    QString value;        // <v>
    QString inlineText;   // <is>
    bool hasInline = false;
};

QString cellText(const SheetCell &cell, const std::vector<QString> &shared, const std::vector<CellFormat> &formats,
                 bool date1904)
{
    // The value is an index into the shared strings. One that is no number or out of range gives
    // an empty text, which readSheet treats as an empty cell.
    if (cell.type == u"s") {
        bool ok = false;
        const qsizetype index = cell.value.trimmed().toLongLong(&ok);
        return ok && index >= 0 && size_t(index) < shared.size() ? shared[size_t(index)] : QString();
    }
    if (cell.type == u"inlineStr")
        return cell.inlineText;
    // Results of formulas: a text or an error such as #DIV/0!. They are taken as they stand,
    // without number formatting.
    if (cell.type == u"str" || cell.type == u"e")
        return cell.hasInline ? cell.inlineText : cell.value;
    if (cell.type == u"b")
        return cell.value.trimmed() == u"1" ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
    if (cell.type == u"d")
        return isoDateText(cell.value.trimmed());
    // All other types, and cells without one, hold a number. A value that does not parse is shown
    // as it is, and a missing one stays empty.
    bool ok = false;
    const double number = cell.value.trimmed().toDouble(&ok);
    if (!ok)
        return cell.value;
    const CellFormat format =
        cell.style >= 0 && size_t(cell.style) < formats.size() ? formats[size_t(cell.style)] : CellFormat();
    switch (format.kind) {
    case NumberKind::Time: return TimeText(number, format.code);
    case NumberKind::Date: return dateText(number, date1904);
    case NumberKind::Plain: break;
    }
    return NumberText(number);
}

// A start tag of a row clears the record and one of a cell clears the cell, <v> and <is> fill the
// cell, its end tag puts the text into the record, and the end tag of the row passes the record to
// the sink. So only one row is held at a time.
void readSheet(ImportXml &xml, const std::vector<QString> &shared, const std::vector<CellFormat> &formats,
               bool date1904, ImportTable &table, const ImportRecordSink &sink)
{
    ImportLimits &limits = xml.Limits;
    qint64 rowNumber = 0;
    ImportRecord record;
    bool inRow = false;
    bool anyText = false;
    SheetCell cell;
    int nextColumn = 0;
    bool stopped = false;   // the sink wants no more records
    while (!xml.atEnd() && !stopped) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == u"row") {
                // The inner row would clear the record and lose the cells already read for the
                // outer one.
                if (inRow) {
                    xml.raiseError(QStringLiteral("eine Zeile steht in einer anderen"));
                    break;
                }
                const qint64 r = xml.attributes().value(QStringLiteral("r")).toLongLong();
                // A row without a usable number follows the one before it: after row 7 comes 8.
                rowNumber = r > 0 ? r : rowNumber + 1;
                // record.line is an int, so a larger number is refused before the cast.
                if (rowNumber > std::numeric_limits<int>::max()) {
                    limits.RowNumberTooLarge();
                    xml.raiseError(limits.Reason());
                    break;
                }
                record = ImportRecord();
                record.line = int(rowNumber);
                inRow = true;
                anyText = false;
                nextColumn = 0;
                limits.StartRow();
            } else if (name == u"c") {
                const QXmlStreamAttributes attributes = xml.attributes();
                cell = SheetCell();
                const int column = columnOf(attributes.value(QStringLiteral("r")));
                // A cell without a reference stands right of the one before it: after B comes
                // column 2. The cap keeps a long run of such cells at MaxColumns, where they are
                // dropped at their end tag and nextColumn stops growing.
                cell.column = column >= 0 ? column : qMin(nextColumn, MaxColumns);
                cell.type = attributes.value(QStringLiteral("t")).toString();
                cell.style = attributes.value(QStringLiteral("s")).toInt();
            } else if (name == u"v") {
                if (!xml.appendElementText(cell.value))
                    break;
            } else if (name == u"is") {
                // richText reads on to the end tag of <is>, so the elements inside never reach
                // this loop.
                cell.inlineText = richText(xml);
                cell.hasInline = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.name();
            if (name == u"c") {
                // Moved on before the checks below, so a skipped or empty cell still takes up its
                // column.
                nextColumn = cell.column + 1;
                if (!inRow || cell.column >= MaxColumns)
                    continue;
                const QString text = cellText(cell, shared, formats, date1904).trimmed();
                if (text.isEmpty())
                    continue;
                // Keeps the index in cells equal to the column. With text in A and D only, the
                // size is 1, two empty texts are added, and D's text lands at 3. A cell that comes
                // twice or out of order finds its place already there and replaces what it holds.
                while (record.cells.size() < cell.column)
                    record.cells << QString();
                if (record.cells.size() == cell.column)
                    record.cells << text;
                else
                    record.cells[cell.column] = text;
                anyText = true;
            } else if (name == u"row") {
                inRow = false;
                // A row without text gives no record, but its number still counts, so the line of
                // later records stays right.
                if (anyText) {
                    if (!limits.CountRecord(record)) {
                        xml.raiseError(limits.Reason());
                        break;
                    }
                    // When the sink returns false, the loop ends without an error in table. The
                    // moved-from record is set anew below.
                    stopped = !sink(std::move(record));
                }
                record = ImportRecord();
            }
        }
    }
    // Limits come first because passing one also raises an error in xml, which would otherwise be
    // reported as a damaged sheet. Records handed over before the error stay with the sink.
    if (limits.Exceeded())
        table.error = limits.Reason();
    else if (xml.hasError())
        table.error = QStringLiteral("das Tabellenblatt ist beschädigt (%1)").arg(xml.errorString());
}

}   // namespace

bool IsZip(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

// A built-in id decides alone, without a look at the code. For other ids the code is scanned for
// letters of dates and times.
NumberKind KindOfFormat(int numFmtId, const QString &formatCode)
{
    // Built-in formats: 14-17 and 22 dates, 18-21 and 45-47 times, 27-36 and 50-58 East Asian dates.
    if ((numFmtId >= 14 && numFmtId <= 17) || numFmtId == 22 || (numFmtId >= 27 && numFmtId <= 36)
        || (numFmtId >= 50 && numFmtId <= 58))
        return NumberKind::Date;
    if ((numFmtId >= 18 && numFmtId <= 21) || (numFmtId >= 45 && numFmtId <= 47))
        return NumberKind::Time;
    // A custom code: quoted text, escaped characters and [colour]/[$-locale] parts do not count;
    // [h], [m] and [s] (elapsed time) do.
    bool date = false, time = false;
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode.at(i).toLower();
        if (c == u'"') {
            // Goes on behind the closing quote. In 0.00 "Std" the letters s and d would otherwise
            // turn a plain number into a date. A quote that is never closed ends the scan.
            i = formatCode.indexOf(u'"', i + 1);
            if (i < 0)
                break;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The next character belongs to this one: it is shown as it is, gives a width or fills
            // the cell. So 0\h stays a plain number.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = formatCode.indexOf(u']', i);
            // In [h]:mm:ss the inner part "h" makes it a time. In [Red]0 the part "red" holds
            // other letters, so it is skipped and its d does not count as a day.
            const QString inner = formatCode.mid(i + 1, close - i - 1).toLower();
            if (!inner.isEmpty()
                && std::all_of(inner.begin(), inner.end(), [](QChar x) { return x == u'h' || x == u'm' || x == u's'; }))
                time = true;
            if (close < 0)
                break;
            i = close;
        } else if (c == u';') {
            break;   // the first section decides
        } else if (c == u'h' || c == u's') {
            // An m decides nothing, since it can be a month or a minute. The letters beside it
            // tell: mm:ss is a time through its s.
            time = true;
        } else if (c == u'd' || c == u'y') {
            date = true;
        }
    }
    // A code with both, such as dd.mm.yyyy hh:mm, counts as a date, so the time of day is not
    // shown.
    if (date)
        return NumberKind::Date;
    return time ? NumberKind::Time : NumberKind::Plain;
}

QString TimeText(double days, const QString &formatCode)
{
    // Which parts the format shows: hours, and how many decimals after the seconds.
    const QString code = formatCode.toLower();
    const bool hours = formatCode.isEmpty() || code.contains(u'h');
    int decimals = 0;
    // The decimals are the zeros right after the last s: "mm:ss.0" gives 1. More than three are
    // not counted.
    const qsizetype seconds = code.lastIndexOf(u's');
    if (seconds >= 0 && seconds + 1 < code.size() && (code.at(seconds + 1) == u'.' || code.at(seconds + 1) == u',')) {
        for (qsizetype i = seconds + 2; i < code.size() && code.at(i) == u'0' && decimals < 3; ++i)
            ++decimals;
    }
    const qint64 scale = qint64(std::pow(10, decimals));
    // Rounded once, in the smallest unit shown, so that a carry reaches the minutes. 59.96 seconds
    // with one decimal are 600 tenths and give "01:00,0". Rounding the parts one by one could give
    // 60 seconds.
    const qint64 units = qint64(std::llround(std::fabs(days) * 86400.0 * double(scale)));
    const qint64 totalSeconds = units / scale;
    // The largest part is not wrapped: 1.5 days give "36:00:00", and 3725 seconds without hours
    // give "62:05".
    QString text = hours ? QStringLiteral("%1:%2:%3")
                               .arg(totalSeconds / 3600)
                               .arg((totalSeconds / 60) % 60, 2, 10, QLatin1Char('0'))
                               .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2")
                               .arg(totalSeconds / 60, 2, 10, QLatin1Char('0'))
                               .arg(totalSeconds % 60, 2, 10, QLatin1Char('0'));
    // Padded to the number of decimals: 5 hundredths give ",05", not ",5".
    if (decimals > 0)
        text += QStringLiteral(",%1").arg(units % scale, decimals, 10, QLatin1Char('0'));
    return text;
}

QString NumberText(double value)
{
    // 15 significant digits hide the noise of binary fractions: 0.1 + 0.2 gives "0,3". Numbers
    // from 1e15 on appear with an exponent.
    QString text = QString::number(value, 'g', 15);
    text.replace(u'.', u',');
    return text;
}

ImportTable Read(const ZipArchive &zip, const ImportRecordSink &sink, ImportLimits &limits)
{
    ImportTable table;
    table.format = ImportTable::Format::Xlsx;
    if (!zip.IsOpen()) {
        table.error = QStringLiteral("keine lesbare Excel- oder OpenDocument-Datei");
        return table;
    }
    if (!zip.Contains(QStringLiteral("xl/workbook.xml"))) {
        table.error = QStringLiteral("keine Excel-Arbeitsmappe");
        return table;
    }
    const Workbook book = readWorkbook(zip, limits);
    // A workbook without shared strings or styles is no error: both lists are then empty and the
    // cells fall back as cellText says.
    const std::vector<QString> shared = readSharedStrings(zip, book.sharedStringsPath, limits);
    const std::vector<CellFormat> formats = readStyles(zip, book.stylesPath, limits);
    // Asked before the sheet is opened, because the steps above return what they have when a limit
    // is passed. Cells would otherwise be resolved against incomplete lists.
    if (limits.Exceeded()) {
        table.error = limits.Reason();
        return table;
    }
    std::unique_ptr<QIODevice> sheet = zip.Open(book.sheetPath, limits);
    if (!sheet) {
        table.error = QStringLiteral("die Arbeitsmappe enthält kein lesbares Tabellenblatt");
        return table;
    }
    ImportXml xml(sheet.get(), limits);
    readSheet(xml, shared, formats, book.date1904, table, sink);
    return table;
}

}   // namespace XlsxReader
