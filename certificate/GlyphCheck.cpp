/*
 * Finds the characters of a text that would show as an empty box, by looking them up in one set
 * merged from the fonts fontconfig lists. Missing sorts out Latin-1 and non-drawing characters
 * first, so the set is built only once a text holds some other character. Collector turns the
 * results into warnings without repeats, and Append joins collectors filled separately.
 */
#include "certificate/GlyphCheck.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <mutex>

namespace GlyphCheck {

namespace {

// The union of the characters of every installed font, made once.
class InstalledCharacters
{
public:
    InstalledCharacters()
    {
        m_set = FcCharSetCreate();
        FcPattern *pattern = FcPatternCreate();
        // The empty pattern matches every font, and the object set limits the answer to the
        // character sets.
        FcObjectSet *objects = FcObjectSetBuild(FC_CHARSET, nullptr);
        FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
        if (fonts) {
            for (int i = 0; i < fonts->nfont; ++i) {
                // Points into the font's pattern, which keeps ownership: it is merged before the
                // font set is destroyed and not freed here.
                FcCharSet *chars = nullptr;
                if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch)
                    FcCharSetMerge(m_set, chars, nullptr);
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    ~InstalledCharacters() { FcCharSetDestroy(m_set); }
    InstalledCharacters(const InstalledCharacters &) = delete;
    InstalledCharacters &operator=(const InstalledCharacters &) = delete;

    bool Has(char32_t c) const { return FcCharSetHasChar(m_set, FcChar32(c)) != 0; }

private:
    FcCharSet *m_set = nullptr;
};

const InstalledCharacters &installed()
{
    static const InstalledCharacters characters;   // thread-safe initialisation
    return characters;
}

bool drawsNothing(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return c < 0x20 || QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format
        || (c >= 0xFE00 && c <= 0xFE0F);   // variation selectors choose a form, draw none
}

}   // namespace

QList<char32_t> Missing(const QString &text)
{
    QList<char32_t> missing;
    if (DrawnByEveryFace(text))   // most texts
        return missing;
    // UCS-4 joins surrogate pairs, so a character above U+FFFF is looked up whole and not as two
    // halves.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x100 || drawsNothing(c) || missing.contains(c))
            continue;
        if (!installed().Has(c))
            missing.append(c);
    }
    return missing;
}

bool DrawnByEveryFace(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x100; });
}

QString Warning(const QString &athleteId, char32_t character)
{
    return QStringLiteral("Startnr. %1: \u201E%2\u201C kann keine Schrift darstellen")
        .arg(athleteId, QString::fromUcs4(&character, 1));
}

void Collector::Check(const QString &athleteId, const QString &text)
{
    for (const char32_t c : Missing(text))
        add(Warning(athleteId, c));
}

void Collector::Append(const Collector &later)
{
    for (const QString &warning : later.m_warnings)
        add(warning);
}

// Compares the whole warning text, so the same character is still reported for another athlete.
void Collector::add(const QString &warning)
{
    if (!m_warnings.contains(warning))
        m_warnings.append(warning);
}

}   // namespace GlyphCheck
