/*
 * Reads the tables of a TrueType face and writes smaller font files from them. FromRawFont copies
 * the tables, refuses faces that can't be used and works out the counts and measures the other
 * methods rely on; after that the object is handed out as const. Subset asks Closure for the
 * glyphs to keep, and Closure follows Components through composite glyphs, both reading outlines
 * through glyphData. Glyph numbers stay as they were, so the part numbers inside composite glyphs
 * need no rewriting.
 */
#include "certificate/PdfFontProgram.h"

#include <algorithm>
#include <cmath>

namespace {

// Font tables are big-endian, whatever the machine. A read outside the table gives 0, so a short
// or damaged table yields zeros instead of reading past its end.
quint16 u16(const QByteArray &table, int offset)
{
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(table.constData()) + offset;
    return quint16((p[0] << 8) | p[1]);
}

qint16 s16(const QByteArray &table, int offset)
{
    return qint16(u16(table, offset));
}

quint32 u32(const QByteArray &table, int offset)
{
    return (quint32(u16(table, offset)) << 16) | u16(table, offset + 2);
}

void put16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, quint16(value >> 16));
    put16(out, quint16(value & 0xFFFF));
}

void set16(QByteArray &out, int offset, quint16 value)
{
    out[offset] = char(value >> 8);
    out[offset + 1] = char(value & 0xFF);
}

// Missing bytes of the last word count as zero, which matches the padding Subset adds after each
// table. The bytes 01 02 03 04 05 sum as 0x01020304 + 0x05000000 = 0x06020304.
quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    for (int i = 0; i < table.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? uchar(table[i + k]) : 0);
        sum += word;
    }
    return sum;
}

QString nameOf(const QRawFont &font)
{
    QString name = font.familyName() + QLatin1Char('-') + font.styleName();
    name.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'); });
    return name.isEmpty() ? QStringLiteral("Font") : name;
}

// A glyph without its hinting instructions: the outlines are drawn as designed at every
// size, as other PDF writers embed them, and the file is smaller.
QByteArray withoutInstructions(const QByteArray &glyph)
{
    if (glyph.size() < 10)
        return glyph;
    const int contours = s16(glyph, 0);
    if (contours >= 0) {
        // The 10-byte header is followed by one 2-byte end point per contour, then the instruction
        // length: with 2 contours it sits at byte 14. The length is set to 0 rather than removed,
        // since the format expects the field.
        const int lengthAt = 10 + 2 * contours;
        const int length = u16(glyph, lengthAt);
        if (lengthAt + 2 + length > glyph.size() || length == 0)
            return glyph;
        QByteArray out = glyph.left(lengthAt);
        put16(out, 0);
        out.append(glyph.mid(lengthAt + 2 + length));
        return out;
    }
    int offset = 10;
    while (offset + 4 <= glyph.size()) {
        const quint16 flags = u16(glyph, offset);
        // A part takes 4 bytes for flags and glyph number, 4 or 2 for its placement, and 2, 4 or 8
        // more for a scale. Word placement with a single scale makes 4 + 4 + 2 = 10 bytes.
        int next = offset + 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            next += 2;
        else if (flags & 0x0040)
            next += 4;
        else if (flags & 0x0080)
            next += 8;
        // Without the "more parts" flag this is the last part, and instructions can only follow
        // it. Cutting there needs the instruction flag cleared as well, or a reader would look for
        // a length that is gone.
        if (!(flags & 0x0020)) {
            if (!(flags & 0x0100) || next > glyph.size())
                return glyph;
            QByteArray out = glyph.left(next);
            set16(out, offset, quint16(flags & ~0x0100));
            return out;
        }
        offset = next;
    }
    return glyph;
}

}   // namespace

std::shared_ptr<const PdfFontProgram> PdfFontProgram::FromRawFont(const QRawFont &font)
{
    auto program = std::make_shared<PdfFontProgram>();
    PdfFontProgram &p = *program;
    p.m_head = font.fontTable("head");
    p.m_hhea = font.fontTable("hhea");
    p.m_maxp = font.fontTable("maxp");
    p.m_hmtx = font.fontTable("hmtx");
    p.m_loca = font.fontTable("loca");
    p.m_glyf = font.fontTable("glyf");
    // These sizes cover the fixed offsets read below without a check of their own, such as 50 in
    // 'head' and 34 in 'hhea'.
    if (p.m_head.size() < 54 || p.m_hhea.size() < 36 || p.m_maxp.size() < 6 || p.m_glyf.isEmpty() || p.m_loca.isEmpty())
        return nullptr;
    // A variable face is drawn at its chosen instance, which its stored outlines are not.
    if (!font.fontTable("fvar").isEmpty())
        return nullptr;
    p.m_unitsPerEm = std::max<int>(16, u16(p.m_head, 18));
    p.m_longLoca = s16(p.m_head, 50) != 0;
    p.m_glyphCount = u16(p.m_maxp, 4);
    p.m_metricCount = std::min<int>(u16(p.m_hhea, 34), p.m_hmtx.size() / 4);
    // 'loca' holds one entry more than there are glyphs, because a glyph ends where the next
    // begins. A table of 100 entries thus limits the count to 99, whatever 'maxp' claims.
    const int locaEntries = p.m_loca.size() / (p.m_longLoca ? 4 : 2);
    p.m_glyphCount = std::min(p.m_glyphCount, locaEntries - 1);
    if (p.m_glyphCount < 1 || p.m_metricCount < 1)
        return nullptr;

    // Turns font units into thousandths of the em: with 2048 units per em, 1434 becomes 700.
    const auto scaled = [&p](int units) { return int(std::lround(units * 1000.0 / p.m_unitsPerEm)); };
    for (int i = 0; i < 4; ++i)
        p.bbox[i] = scaled(s16(p.m_head, 36 + 2 * i));
    p.ascent = scaled(s16(p.m_hhea, 4));
    p.descent = scaled(s16(p.m_hhea, 6));
    const QByteArray os2 = font.fontTable("OS/2");
    // A face whose licence forbids embedding (fsType "restricted") is not embedded.
    if (os2.size() >= 10 && (u16(os2, 8) & 0x000F) == 0x0002)
        return nullptr;
    // The capital height exists from version 2 of the OS/2 table; older or shorter tables fall
    // back to the ascent.
    p.capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? scaled(s16(os2, 88)) : p.ascent;
    const QByteArray post = font.fontTable("post");
    if (post.size() >= 16) {
        // A signed 16.16 fixed-point number: 0xFFF40000 gives -12 degrees.
        p.italicAngle = double(qint32(u32(post, 4))) / 65536.0;
        p.fixedPitch = u32(post, 12) != 0;
    }
    // Family class 1..7 are the serif classes of the OS/2 table.
    const int familyClass = os2.size() >= 32 ? (u16(os2, 30) >> 8) : 0;
    p.serif = familyClass >= 1 && familyClass <= 7;
    p.postScriptName = nameOf(font);
    return program;
}

int PdfFontProgram::Width(int glyph) const
{
    if (glyph < 0 || glyph >= m_glyphCount)
        return 0;
    // Glyphs past the last full metric share its advance. FromRawFont ensures at least one metric,
    // so the index can't be negative.
    const int index = std::min(glyph, m_metricCount - 1);
    return int(std::lround(u16(m_hmtx, 4 * index) * 1000.0 / m_unitsPerEm));
}

QByteArray PdfFontProgram::glyphData(int glyph) const
{
    if (glyph < 0 || glyph >= m_glyphCount)
        return {};
    // Short entries store half the offset, so a stored 300 means byte 600.
    const quint32 start = m_longLoca ? u32(m_loca, 4 * glyph) : quint32(u16(m_loca, 2 * glyph)) * 2;
    const quint32 end = m_longLoca ? u32(m_loca, 4 * (glyph + 1)) : quint32(u16(m_loca, 2 * (glyph + 1))) * 2;
    // Equal offsets mark a glyph without an outline, such as a space; reversed or overlong ranges
    // are treated the same way.
    if (end <= start || end > quint32(m_glyf.size()))
        return {};
    return m_glyf.mid(int(start), int(end - start));
}

std::vector<int> PdfFontProgram::Components(int glyph) const
{
    std::vector<int> parts;
    const QByteArray data = glyphData(glyph);
    // A negative contour count marks a composite glyph; simple and empty glyphs have no parts.
    if (data.size() < 10 || s16(data, 0) >= 0)
        return parts;
    int offset = 10;
    while (offset + 4 <= data.size()) {
        const quint16 flags = u16(data, offset);
        parts.push_back(u16(data, offset + 2));
        offset += 4 + ((flags & 0x0001) ? 4 : 2);
        if (flags & 0x0008)
            offset += 2;
        else if (flags & 0x0040)
            offset += 4;
        else if (flags & 0x0080)
            offset += 8;
        if (!(flags & 0x0020))
            break;
    }
    return parts;
}

std::vector<bool> PdfFontProgram::Closure(const std::vector<bool> &used) const
{
    // The glyphs drawn, with the parts of composite glyphs (which may be composite in turn).
    std::vector<bool> keep(size_t(m_glyphCount), false);
    // Glyph 0 goes in first, so it is kept even when used is empty.
    std::vector<int> open {0};
    for (int g = 0; g < std::min<int>(m_glyphCount, int(used.size())); ++g)
        if (used[size_t(g)])
            open.push_back(g);
    while (!open.empty()) {
        const int g = open.back();
        open.pop_back();
        // Skipping glyphs already kept also ends the loop when composite glyphs refer to each
        // other in a circle.
        if (g < 0 || g >= m_glyphCount || keep[size_t(g)])
            continue;
        keep[size_t(g)] = true;
        for (int part : Components(g))
            open.push_back(part);
    }
    return keep;
}

QByteArray PdfFontProgram::Subset(const std::vector<bool> &used) const
{
    const std::vector<bool> keep = Closure(used);

    QByteArray glyf, loca, hmtx = m_hmtx;
    glyf.reserve(m_glyf.size() / 8);
    loca.reserve(4 * (m_glyphCount + 1));
    for (int g = 0; g < m_glyphCount; ++g) {
        // Written before the glyph's data, so a glyph left out starts where the next one does and
        // reads as empty.
        put32(loca, quint32(glyf.size()));
        if (keep[size_t(g)]) {
            glyf.append(withoutInstructions(glyphData(g)));
            while (glyf.size() % 4)
                glyf.append('\0');
        } else if (g < m_metricCount) {
            // Metrics of glyphs left out are zero: the file then compresses to little.
            set16(hmtx, 4 * g, 0);
            set16(hmtx, 4 * g + 2, 0);
        }
    }
    // The extra entry that marks the end of the last glyph.
    put32(loca, quint32(glyf.size()));
    QByteArray head = m_head;
    set16(head, 50, 1);   // long offsets in 'loca'
    // The checksum field of 'head' must be zero while the table's own checksum is taken below.
    head[8] = head[9] = head[10] = head[11] = '\0';

    // The tables in the order of their tags, as the table directory must list them.
    std::vector<std::pair<const char *, const QByteArray *>> tables {
        {"glyf", &glyf}, {"head", &head}, {"hhea", &m_hhea}, {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &m_maxp}};
    tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto &t) { return t.second->isEmpty(); }),
                 tables.end());
    const int count = int(tables.size());
    // Finds the largest power of two not above the table count, for the directory's search fields.
    // With 6 tables, power is 4 and log2 is 2, so the fields are 64, 2 and 32.
    int power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, quint16(count));
    put16(out, quint16(power * 16));
    put16(out, quint16(log2));
    put16(out, quint16(count * 16 - power * 16));
    // Table data starts after the 12-byte header and 16 bytes per directory entry: 108 with 6
    // tables.
    quint32 offset = quint32(12 + 16 * count);
    for (const auto &[tag, table] : tables) {
        out.append(tag, 4);
        put32(out, checksum(*table));
        put32(out, offset);
        put32(out, quint32(table->size()));
        // The directory lists the unpadded size, but the offset advances by the padded one, 13
        // bytes counting as 16. It must match the padding in the loop below, or later tables would
        // be looked for in the wrong place.
        offset += quint32((table->size() + 3) & ~3);
    }
    for (const auto &entry : tables) {
        out.append(*entry.second);
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}
