#pragma once
// The fonts of PDF output, made once per process and shared by every file and thread. Each
// face keeps the glyphs its files have drawn so far and, made from them, the objects a file
// embeds ready as bytes: the font subset, its widths, the map back to the characters (so
// the text can be searched and copied) and the list of its glyphs. A file whose pages draw a
// glyph not yet in the subset makes a larger one, which later files share; a run thus makes
// its subsets a few times at its start and then only copies them.

#include "certificate/PdfFontProgram.h"

#include <QByteArray>
#include <QRawFont>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class PdfFont
{
public:
    // The objects of a subset, ready to be written.
    struct Ready
    {
        std::vector<bool> glyphs;   // the glyphs it holds
        QByteArray baseFont;        // "ABCDEF+Name"
        QByteArray widths;          // the W array of the CIDFont
        QByteArray fontFile;        // the font file, Flate-compressed
        int fontFileLength = 0;     // its size before compression
        QByteArray toUnicode;       // CMap, Flate-compressed
        QByteArray cidSet;          // one bit per glyph, Flate-compressed
    };

    // A glyph that a page draws and the character it stands for (0 when unknown).
    struct GlyphUse
    {
        quint32 glyph = 0;
        char32_t character = 0;
    };

    // The shared font of a laid-out face; null when it cannot be embedded (no TrueType
    // outlines), which the caller then draws as outlines. Safe from any thread.
    static std::shared_ptr<PdfFont> ForRawFont(const QRawFont &font);

    // A subset with every glyph of uses; safe from any thread.
    std::shared_ptr<const Ready> ReadyFor(const std::vector<GlyphUse> &uses);

    const PdfFontProgram &Program() const { return *m_program; }

    explicit PdfFont(std::shared_ptr<const PdfFontProgram> program);

private:
    std::shared_ptr<const Ready> build() const;

    std::shared_ptr<const PdfFontProgram> m_program;
    std::mutex m_mutex;
    std::vector<bool> m_glyphs;
    std::map<quint32, char32_t> m_characters;
    std::shared_ptr<const Ready> m_ready;
};
