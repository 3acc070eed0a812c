/*
 * Builds a PDF file piece by piece in m_out and, when a device is set, passes it on in chunks.
 * Objects refer to each other by number, so reserve() hands out numbers early, while beginObject()
 * notes each object's position when it is finally written. AddPage() writes pictures, page and
 * content at once and collects the glyphs drawn per font. Finish() then writes the fonts, the
 * catalog, the page tree, the information fields and the table of positions, so it must follow the
 * last AddPage(). TakeBytes() comes after Finish() and gives the whole file when no device is set.
 */
#include "certificate/PdfFileWriter.h"

#include "certificate/FlateCompression.h"
#include "store/Errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTimeZone>

#include <cstdio>

namespace {

// Output gathers in m_out up to this size (1 MiB) before it goes to the device, which keeps the
// number of writes low.
constexpr qsizetype kFlushSize = 1 << 20;
const char *const kProfilePath = "/usr/share/color/icc/sRGB.icc";

// A PDF text string: literal for plain ASCII, UTF-16 with its byte order mark otherwise.
QByteArray textString(const QString &text)
{
    // Printable ASCII means 0x20 to 0x7E here. A single character outside that range, a line break
    // included, switches the whole string to the hexadecimal form.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii) {
        QByteArray out = "(";
        for (QChar c : text) {
            const char ch = char(c.unicode());
            // Parentheses and backslashes delimit or escape within a literal string, so each gets
            // a backslash: "A(b" becomes (A\(b).
            if (ch == '(' || ch == ')' || ch == '\\')
                out += '\\';
            out += ch;
        }
        return out + ')';
    }
    // FEFF is the byte order mark that tells readers the rest is UTF-16, four digits per unit: "Ä"
    // becomes <FEFF00C4>. A character outside the basic plane is written as its two surrogates.
    QByteArray out = "<FEFF";
    char hex[8];
    for (QChar c : text) {
        std::snprintf(hex, sizeof(hex), "%04X", c.unicode());
        out.append(hex, 4);
    }
    return out + '>';
}

// Writes local time followed by its offset from UTC, the form of the information fields. The sign
// is chosen from the whole offset and the parts are taken from its absolute value: -12600 seconds
// are -210 minutes and give -03'30'. Signing the hours instead would lose the minus for an offset
// such as -30 minutes.
QByteArray pdfDate(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    QByteArray out = "D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    char zone[16];
    std::snprintf(zone, sizeof(zone), "%c%02d'%02d'", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                  std::abs(offset) % 60);
    return out + zone;
}

// The same moment as pdfDate() in the ISO form that XMP uses, with a colon in the zone: +02:00.
// Both must be made from one QDateTime, or the metadata would contradict the information fields.
QByteArray xmpDate(const QDateTime &time)
{
    const int offset = time.offsetFromUtc() / 60;
    char zone[16];
    std::snprintf(zone, sizeof(zone), "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                  std::abs(offset) % 60);
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + zone;
}

// The local time of the current second and its two written forms. Made once per second and
// thread: the conversion to local time takes a lock of the whole process, which writers on
// many threads would otherwise queue for on every file.
struct Stamp
{
    QDateTime time;
    QByteArray pdf, xmp;
};

const Stamp &stampNow()
{
    // No real second equals -1, so the first call on a thread fills the stamp. The returned
    // reference stays tied to the thread, and its contents change with a call in a later second,
    // so callers copy what they need.
    thread_local qint64 second = -1;
    thread_local Stamp stamp;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second) {
        second = now;
        stamp.time = QDateTime::fromSecsSinceEpoch(now);
        stamp.pdf = pdfDate(stamp.time);
        stamp.xmp = xmpDate(stamp.time);
    }
    return stamp;
}

// Escapes the characters that would end or open markup, so a title such as "A & B" goes in as "A
// &amp; B". The bytes are UTF-8.
QByteArray xmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray num(qint64 value)
{
    return QByteArray::number(value);
}

// An indirect reference, "7 0 R" for object 7. The generation is 0 throughout, matching the " 0
// obj" of beginObject() and the 00000 in the position table.
QByteArray ref(int number)
{
    return num(number) + " 0 R";
}

}   // namespace

const QByteArray &PdfFileWriter::SrgbProfile()
{
    // Read once per process, at the first call, and kept. That holds for a failed read as well: a
    // profile installed later is seen only after a restart.
    static const QByteArray profile = [] {
        QFile file(QString::fromLatin1(kProfilePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return profile;
}

PdfFileWriter::PdfFileWriter(const PdfFileSettings &settings, QIODevice *device)
    : m_settings(settings), m_device(device)
{
    if (m_settings.created.isValid()) {
        // Seconds only: the dates of the information fields and of the metadata then agree.
        m_settings.created = m_settings.created.addMSecs(-m_settings.created.time().msec());
        m_pdfDate = pdfDate(m_settings.created);
        m_xmpDate = xmpDate(m_settings.created);
    } else {
        const Stamp &now = stampNow();
        m_settings.created = now.time;
        m_pdfDate = now.pdf;
        m_xmpDate = now.xmp;
    }
    m_out.reserve(64 * 1024);
    m_out.append(m_settings.pdfa ? "%PDF-1.4\n" : "%PDF-1.4\n");
    // Four bytes above 127 in a comment line tell transfer tools that the file is binary and must
    // not be converted as text.
    m_out.append("%\xE2\xE3\xCF\xD3\n");
    // These three are reserved before anything else, so that pages can name their parent m_tree
    // long before the tree is written. As m_offsets starts with one entry for object 0, they
    // become 1, 2 and 3.
    m_catalog = reserve();
    m_tree = reserve();
    m_infoNumber = reserve();
}

// Returns the first of count consecutive numbers. Their offsets stay 0 until beginObject() is
// called, so each reserved number must be written before Finish() prints the table, or its entry
// would point at the start of the file.
int PdfFileWriter::reserve(int count)
{
    const int first = int(m_offsets.size());
    m_offsets.resize(m_offsets.size() + size_t(count), 0);
    return first;
}

void PdfFileWriter::beginObject(int number)
{
    // The position in the whole file is what was flushed plus what is still in m_out. With 1000
    // bytes flushed and 50 waiting, the object starts at 1050.
    m_offsets[size_t(number)] = m_written + m_out.size();
    m_out.append(num(number));
    m_out.append(" 0 obj\n");
}

// Writes a complete stream object. The dictionaryEntries follow the length directly and so begin
// with a space; the data must already be encoded as the filter named there says.
void PdfFileWriter::stream(int number, const QByteArray &dictionaryEntries, const QByteArray &data)
{
    beginObject(number);
    // Makes room for the data and some more in one step, instead of growing the buffer repeatedly
    // while a large picture or font is appended.
    if (m_out.capacity() - m_out.size() < data.size() + 256)
        m_out.reserve(m_out.size() + data.size() + 64 * 1024);
    m_out.append("<< /Length ");
    m_out.append(num(data.size()));
    m_out.append(dictionaryEntries);
    m_out.append(" >>\nstream\n");
    m_out.append(data);
    // The line break before endstream is not part of the data and is not counted in /Length.
    m_out.append("\nendstream");
    endObject();
    flush();
}

// Without a device this does nothing, so m_out keeps the whole file and m_written stays 0. With
// force, a remainder below the threshold is written too.
void PdfFileWriter::flush(bool force)
{
    if (!m_device || (!force && m_out.size() < kFlushSize))
        return;
    // A short write counts as failure, and after one no more is sent to the device. The bytes are
    // still counted and dropped, so memory stays bounded and Finish() reports the failure at the
    // end.
    if (!m_failed && m_device->write(m_out) != m_out.size())
        m_failed = true;
    m_written += m_out.size();
    m_out.clear();
}

// Gives the object number of a picture, writing the picture on its first use. This appends a whole
// object to m_out, so it must not be called between beginObject() and endObject() of another.
int PdfFileWriter::imageNumber(const std::shared_ptr<const PdfImage> &image)
{
    const auto key = std::make_pair(image->data.constData(), image->data.size());
    auto found = m_images.find(key);
    if (found != m_images.end())
        return found->second.second;
    const int number = reserve();
    m_images.emplace(key, std::make_pair(image, number));
    QByteArray dict = " /Type /XObject /Subtype /Image /Width " + num(image->width) + " /Height " + num(image->height)
        + " /ColorSpace " + (image->components == 1 ? "/DeviceGray" : "/DeviceRGB") + " /BitsPerComponent 8 /Filter "
        + image->filter;
    stream(number, dict, image->data);
    m_idSeed += image->data.left(64);
    return number;
}

void PdfFileWriter::AddPage(const PdfRecordedPage &page)
{
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!page.fonts.empty()) {
        resources += " /Font <<";
        // The names /F0, /F1, ... are positions in this page's own list, so one font can have
        // different names on different pages while the object number stays the same.
        for (size_t i = 0; i < page.fonts.size(); ++i) {
            const PdfRecordedPage::FontUse &use = page.fonts[i];
            auto found = m_fonts.find(use.font.get());
            if (found == m_fonts.end()) {
                FontEntry entry;
                // The numbers are taken now, because the page refers to the font, but writeFonts()
                // fills them at the end when all glyphs are known. The sixth is for the glyph list
                // of PDF/A, and the count must match what writeFonts() writes.
                entry.number = reserve(m_settings.pdfa ? 6 : 5);
                entry.seen.assign(size_t(use.font->Program().GlyphCount()), false);
                found = m_fonts.emplace(use.font.get(), std::make_pair(use.font, std::move(entry))).first;
            }
            FontEntry &entry = found->second.second;
            for (const PdfFont::GlyphUse &glyph : use.glyphs) {
                // Glyph numbers beyond the font are skipped, and each glyph is listed once per
                // file, however often the pages draw it.
                if (glyph.glyph < entry.seen.size() && !entry.seen[glyph.glyph]) {
                    entry.seen[glyph.glyph] = true;
                    entry.uses.push_back(glyph);
                }
            }
            resources += " /F" + num(qint64(i)) + ' ' + ref(entry.number);
        }
        resources += " >>";
    }
    if (!page.images.empty()) {
        resources += " /XObject <<";
        for (size_t i = 0; i < page.images.size(); ++i)
            resources += " /Im" + num(qint64(i)) + ' ' + ref(imageNumber(page.images[i]));
        resources += " >>";
    }
    resources += " >>";

    // The page takes the first number and its content the next. The resources had to be complete
    // before this object begins, since imageNumber() may write objects of its own.
    const int pageNumber = reserve(2);
    m_pages.push_back(pageNumber);
    beginObject(pageNumber);
    m_out.append("<< /Type /Page /Parent " + ref(m_tree) + " /MediaBox [0 0 ");
    char size[64];
    std::snprintf(size, sizeof(size), "%.2f %.2f", page.pointSize.width(), page.pointSize.height());
    m_out.append(size);
    m_out.append("] /Resources " + resources + " /Contents " + ref(pageNumber + 1) + " >>");
    endObject();
    if (m_settings.compress)
        // The fastest level: a page's operators are few kilobytes that a deeper search
        // shrinks by some hundred bytes only, at twice the time (QR codes most of all).
        stream(pageNumber + 1, " /Filter /FlateDecode", FlateCompression::Compressed(page.content, 1));
    else
        stream(pageNumber + 1, QByteArray(), page.content);
    // Page contents feed the file identifier up to about 4 KB, so a long document does not gather
    // a copy of its pages here.
    if (m_idSeed.size() < 4096)
        m_idSeed += page.content.left(512);
}

void PdfFileWriter::writeFonts()
{
    for (auto &[key, value] : m_fonts) {
        const std::shared_ptr<PdfFont> &font = value.first;
        const FontEntry &entry = value.second;
        // Asked once per font with the glyphs of all pages, so a file embeds one subset per face.
        // The subset is shared and may hold more glyphs than this file draws.
        const std::shared_ptr<const PdfFont::Ready> ready = font->ReadyFor(entry.uses);
        const PdfFontProgram &program = font->Program();
        const int n = entry.number;
        beginObject(n);
        m_out.append("<< /Type /Font /Subtype /Type0 /BaseFont /" + ready->baseFont
                     + " /Encoding /Identity-H /DescendantFonts [" + ref(n + 1) + "] /ToUnicode " + ref(n + 4) + " >>");
        endObject();
        // The content's codes are glyph numbers: /Identity-H and the /Identity map pass them
        // through unchanged. A glyph without an entry in the widths counts as zero wide (/DW 0).
        beginObject(n + 1);
        m_out.append("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + ready->baseFont
                     + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                     + ref(n + 2) + " /CIDToGIDMap /Identity /DW 0 /W " + ready->widths + " >>");
        endObject();
        beginObject(n + 2);
        // Bits of the descriptor: 4 symbolic, 1 fixed pitch, 2 serif, 64 italic. An italic
        // fixed-pitch face without serifs gives 4 + 1 + 64 = 69.
        const int flags =
            4 | (program.fixedPitch ? 1 : 0) | (program.serif ? 2 : 0) | (program.italicAngle != 0 ? 64 : 0);
        char descriptor[256];
        std::snprintf(descriptor, sizeof(descriptor),
                      " /Flags %d /FontBBox [%d %d %d %d] /ItalicAngle %.2f /Ascent %d /Descent %d /CapHeight %d "
                      "/StemV 80",
                      flags, program.bbox[0], program.bbox[1], program.bbox[2], program.bbox[3], program.italicAngle,
                      program.ascent, program.descent, program.capHeight);
        m_out.append("<< /Type /FontDescriptor /FontName /" + ready->baseFont + descriptor + " /FontFile2 " + ref(n + 3)
                     + (m_settings.pdfa ? " /CIDSet " + ref(n + 5) : QByteArray()) + " >>");
        endObject();
        // /Length1 is the size of the font file before compression, whereas stream() writes the
        // compressed size as /Length.
        stream(n + 3, " /Filter /FlateDecode /Length1 " + num(ready->fontFileLength), ready->fontFile);
        stream(n + 4, " /Filter /FlateDecode", ready->toUnicode);
        if (m_settings.pdfa)
            stream(n + 5, " /Filter /FlateDecode", ready->cidSet);
        m_idSeed += ready->baseFont;
    }
}

void PdfFileWriter::writeInfo(int number)
{
    const PdfDocumentInfo &info = m_settings.info;
    beginObject(number);
    const QByteArray &date = m_pdfDate;
    m_out.append("<< /Title " + textString(info.title) + " /Author " + textString(info.author) + " /Subject "
                 + textString(info.subject) + " /Keywords " + textString(info.keywords) + " /Creator "
                 + textString(info.creator) + " /Producer " + textString(info.producer) + " /CreationDate (" + date
                 + ") /ModDate (" + date + ") >>");
    endObject();
}

// Repeats the information fields as XMP, since PDF/A wants both to agree: a field changed in
// writeInfo() must change here too. The names cross over: info.author becomes dc:creator, while
// info.creator becomes xmp:CreatorTool.
QByteArray PdfFileWriter::metadata() const
{
    const PdfDocumentInfo &info = m_settings.info;
    const QByteArray &date = m_xmpDate;
    QByteArray x = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                   "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                   "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
    x += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "<dc:format>application/pdf</dc:format>\n"
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        + xmlText(info.title)
        + "</rdf:li></rdf:Alt></dc:title>\n"
          "<dc:creator><rdf:Seq><rdf:li>"
        + xmlText(info.author)
        + "</rdf:li></rdf:Seq></dc:creator>\n"
          "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
        + xmlText(info.subject) + "</rdf:li></rdf:Alt></dc:description>\n</rdf:Description>\n";
    x += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n<pdf:Keywords>"
        + xmlText(info.keywords) + "</pdf:Keywords>\n<pdf:Producer>" + xmlText(info.producer)
        + "</pdf:Producer>\n</rdf:Description>\n";
    x += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n<xmp:CreatorTool>"
        + xmlText(info.creator) + "</xmp:CreatorTool>\n<xmp:CreateDate>" + date + "</xmp:CreateDate>\n<xmp:ModifyDate>"
        + date + "</xmp:ModifyDate>\n<xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n</rdf:Description>\n";
    x += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
         "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n";
    x += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return x;
}

bool PdfFileWriter::Finish()
{
    // Checked before the fonts and the closing parts are written. Pages may already have reached
    // the device by then, so after the exception the output is incomplete.
    if (m_settings.pdfa && SrgbProfile().isEmpty())
        throw EReportError(QStringLiteral("Für PDF/A fehlt das Farbprofil \"%1\" (Paket icc-profiles-free). "
                                          "Bitte das Paket installieren oder ohne PDF/A speichern.")
                               .arg(QString::fromLatin1(kProfilePath)));
    // A page tree needs a page. 595 by 842 points is A4, and the page must be added before
    // writeFonts() and the tree.
    if (m_pages.empty()) {
        PdfRecordedPage blank;
        blank.pointSize = QSizeF(595, 842);
        AddPage(blank);
    }
    writeFonts();

    QByteArray catalogExtras;
    if (m_settings.pdfa) {
        const int meta = reserve(), profile = reserve();
        // The metadata stays uncompressed, so that any reader finds it.
        stream(meta, " /Type /Metadata /Subtype /XML", metadata());
        stream(profile, " /N 3 /Filter /FlateDecode", FlateCompression::Compressed(SrgbProfile()));
        catalogExtras = " /Metadata " + ref(meta)
            + " /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier "
              "(sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) /DestOutputProfile "
            + ref(profile) + " >>]";
    }
    // The catalog and the tree come this late because the metadata numbers and the list of pages
    // are complete only now.
    beginObject(m_catalog);
    m_out.append("<< /Type /Catalog /Pages " + ref(m_tree) + catalogExtras + " >>");
    endObject();
    beginObject(m_tree);
    m_out.append("<< /Type /Pages /Kids [");
    for (int page : m_pages) {
        m_out.append(' ');
        m_out.append(ref(page));
    }
    m_out.append(" ] /Count " + num(qint64(m_pages.size())) + " >>");
    endObject();
    writeInfo(m_infoNumber);

    // Taken before the table is appended, because startxref must give the position of the word
    // "xref". Later flushes do not change the value. No object may be reserved or begun from here
    // on.
    const qint64 xref = m_written + m_out.size();
    m_out.append("xref\n0 " + num(qint64(m_offsets.size())) + "\n0000000000 65535 f \n");
    char entry[24];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // Readers find an entry by its number, so each must be exactly 20 bytes: ten digits,
        // space, five digits, space, n, space and line break. Offset 1234 becomes "0000001234
        // 00000 n ".
        std::snprintf(entry, sizeof(entry), "%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        m_out.append(entry, 20);
        flush();
    }
    // A file identifier from what the file shows and says.
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The seed holds the starts of pictures and page contents and the names of the font subsets.
    // With the date, title and subject it gives one MD5 value, used for both halves of /ID.
    hash.addData(m_idSeed);
    hash.addData(m_pdfDate);
    hash.addData(m_settings.info.title.toUtf8() + m_settings.info.subject.toUtf8());
    const QByteArray id = hash.result().toHex().toUpper();
    m_out.append("trailer\n<< /Size " + num(qint64(m_offsets.size())) + " /Root " + ref(m_catalog) + " /Info "
                 + ref(m_infoNumber) + " /ID [<" + id + "><" + id + ">] >>\nstartxref\n" + num(xref) + "\n%%EOF\n");
    flush(true);
    return !m_failed;
}

QByteArray PdfFileBytes(const std::vector<PdfRecordedPage> &pages, const PdfFileSettings &settings)
{
    PdfFileWriter writer(settings);
    for (const PdfRecordedPage &page : pages)
        writer.AddPage(page);
    // The result needs no check here: it is false only after a device refused bytes, and this
    // writer has none. A missing colour profile still raises EReportError to the caller.
    writer.Finish();
    return writer.TakeBytes();
}
