/*
 * Keeps one PdfFont per font face for the whole process and makes from it the byte blocks that PDF
 * files embed. ForRawFont() finds or makes the shared object through a registry under a mutex,
 * with a cache per thread in front of it. ReadyFor() adds the glyphs of a file to those the face
 * has gathered and calls build() when something is new. Each result is an immutable Ready, so
 * files that hold an older one are not disturbed when the subset grows.
 */
#include "certificate/PdfFont.h"

#include "certificate/FlateCompression.h"

#include <QCryptographicHash>
#include <QHash>
#include <QString>

#include <cstdio>

namespace {

// The mask keeps the number to four digits, which is what the two-byte codes of the CMap need.
QByteArray hex4(quint32 value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%04X", value & 0xFFFFu);
    return QByteArray(text, 4);
}

// Characters above U+FFFF become a surrogate pair of eight digits: U+1F600 gives D83DDE00.
QByteArray utf16Hex(char32_t character)
{
    const QString text = QString::fromUcs4(&character, 1);
    QByteArray out;
    for (QChar c : text)
        out += hex4(c.unicode());
    return out;
}

QByteArray toUnicodeCMap(const std::map<quint32, char32_t> &characters, const std::vector<bool> &glyphs)
{
    std::vector<std::pair<quint32, char32_t>> entries;
    // Leaves out glyphs that are not in the subset and those whose character is unknown. The map
    // is ordered, so the entries come out by ascending glyph number.
    for (const auto &[glyph, character] : characters)
        if (glyph < glyphs.size() && glyphs[glyph] && character != 0)
            entries.emplace_back(glyph, character);
    QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // A bfchar block may hold at most 100 entries, so 250 are written as blocks of 100, 100 and
    // 50.
    for (size_t start = 0; start < entries.size(); start += 100) {
        const size_t end = std::min(entries.size(), start + 100);
        out += QByteArray::number(qulonglong(end - start)) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i)
            out += '<' + hex4(entries[i].first) + "> <" + utf16Hex(entries[i].second) + ">\n";
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// Guards the registry map itself; the state within a font has its own mutex. The registry's
// pointers keep the fonts alive until the process ends.
std::mutex registryMutex;
std::map<QByteArray, std::shared_ptr<PdfFont>> registry;   // by the face's identity

// Identifies a face by its names and two of its tables. The size is left out, so a face laid out
// at 10 and at 24 points shares one subset.
QByteArray identityOf(const QRawFont &font)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(font.familyName().toUtf8());
    hash.addData(font.styleName().toUtf8());
    hash.addData(font.fontTable("head"));
    hash.addData(font.fontTable("maxp"));
    return hash.result();
}

}   // namespace

PdfFont::PdfFont(std::shared_ptr<const PdfFontProgram> program)
    : m_program(std::move(program)), m_glyphs(size_t(m_program->GlyphCount()), false)
{}

std::shared_ptr<PdfFont> PdfFont::ForRawFont(const QRawFont &font)
{
    // Each thread remembers the faces it met at each size; the shared ones are found by what
    // the face is, whatever size it was laid out at.
    thread_local QHash<QRawFont, std::shared_ptr<PdfFont>> known;
    // Faces that cannot be embedded are remembered as well, so that the attempt to read them is
    // not repeated for each text.
    thread_local QHash<QRawFont, bool> unusable;
    if (auto found = known.constFind(font); found != known.constEnd())
        return found.value();
    if (unusable.contains(font))
        return nullptr;
    const QByteArray identity = identityOf(font);
    std::shared_ptr<PdfFont> shared;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        auto found = registry.find(identity);
        if (found != registry.end())
            shared = found->second;
    }
    if (!shared) {
        // Made outside the lock, so reading a font does not hold up other threads. Two threads may
        // both make one; emplace keeps the first and both go on with it, which matters because the
        // gathered glyphs live in that object.
        auto program = PdfFontProgram::FromRawFont(font);
        if (!program) {
            unusable.insert(font, true);
            return nullptr;
        }
        auto made = std::make_shared<PdfFont>(std::move(program));
        std::lock_guard<std::mutex> lock(registryMutex);
        shared = registry.emplace(identity, made).first->second;   // the first one made wins
    }
    known.insert(font, shared);
    return shared;
}

std::shared_ptr<const PdfFont::Ready> PdfFont::ReadyFor(const std::vector<GlyphUse> &uses)
{
    // Every file of every thread asks, mostly for glyphs the subset holds already: the lock
    // is held for lookups only (try_emplace makes no node for a glyph that is known).
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first call builds even if uses is empty, so the result is not null.
    bool grown = !m_ready;
    for (const GlyphUse &use : uses) {
        if (use.glyph >= m_glyphs.size())
            continue;
        if (!m_glyphs[use.glyph]) {
            m_glyphs[use.glyph] = true;
            grown = true;
        }
        // The first known character of a glyph stays, even if another character later draws the
        // same glyph. A new character alone also calls for a rebuild, because the map back to the
        // text changes.
        if (use.character != 0 && m_characters.try_emplace(use.glyph, use.character).second)
            grown = true;
    }
    // Built while the lock is held, so other callers for this face wait and then find the larger
    // subset. Glyphs are not removed, so a later subset covers the earlier ones.
    if (grown)
        m_ready = build();
    return m_ready;
}

// Reads m_glyphs and m_characters without locking; ReadyFor() calls it with the mutex held.
std::shared_ptr<const PdfFont::Ready> PdfFont::build() const
{
    auto ready = std::make_shared<Ready>();
    // Every glyph the file holds, parts of composite glyphs too: the list of glyphs must
    // name them all.
    ready->glyphs = m_program->Closure(m_glyphs);
    const QByteArray file = m_program->Subset(ready->glyphs);
    ready->fontFileLength = int(file.size());
    ready->fontFile = FlateCompression::Compressed(file);

    // The subset's tag comes from its glyphs, so equal subsets have equal names.
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray widths = "[";
    QByteArray cidSet((int(ready->glyphs.size()) + 7) / 8, '\0');
    for (size_t g = 0; g < ready->glyphs.size(); ++g) {
        if (!ready->glyphs[g])
            continue;
        // The highest bit of a byte stands for its lowest glyph: glyph 10 is in byte 1 with mask
        // 0x80 >> 2 = 0x20.
        cidSet[int(g / 8)] = char(uchar(cidSet[int(g / 8)]) | (0x80 >> (g % 8)));
        // Each glyph has its own group of number and width: glyph 3 with width 500 is written as
        // "3 [500]".
        widths += QByteArray::number(qulonglong(g)) + " [" + QByteArray::number(m_program->Width(int(g))) + "] ";
        hash.addData(QByteArray::number(qulonglong(g)));
    }
    widths += ']';
    ready->widths = widths;
    ready->cidSet = FlateCompression::Compressed(cidSet);
    ready->toUnicode = FlateCompression::Compressed(toUnicodeCMap(m_characters, ready->glyphs));
    const QByteArray digest = hash.result();
    QByteArray tag(6, 'A');
    // Six capital letters, one from each of the first six bytes of the digest: 27 gives 27 % 26 =
    // 1, so "B". The cast to uchar keeps the remainder from being negative where char is signed.
    for (int i = 0; i < 6; ++i)
        tag[i] = char('A' + uchar(digest[i]) % 26);
    ready->baseFont = tag + '+' + m_program->postScriptName.toLatin1();
    return ready;
}
