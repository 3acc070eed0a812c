#pragma once
// A TrueType face read once from its tables, giving subsets of its glyphs as font files for
// PDF. A subset keeps the face's glyph numbers (the glyphs left out are empty), so pages
// refer to glyphs by their numbers in the face whatever subset a file carries. Subsets
// carry the outlines without hinting instructions.

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <memory>
#include <vector>

class PdfFontProgram
{
public:
    // The face of a laid-out font; null when it has no TrueType outlines (no 'glyf' table),
    // is a variable face or its licence forbids embedding it.
    static std::shared_ptr<const PdfFontProgram> FromRawFont(const QRawFont &font);

    int GlyphCount() const { return m_glyphCount; }
    int UnitsPerEm() const { return m_unitsPerEm; }
    // The advance of a glyph in thousandths of the em, as PDF widths are given.
    int Width(int glyph) const;
    // The glyphs a glyph is drawn from besides itself (the parts of a composite glyph).
    std::vector<int> Components(int glyph) const;

    // The glyphs a subset of used holds: those set, glyph 0 and the parts they are made of.
    std::vector<bool> Closure(const std::vector<bool> &used) const;
    // A font file with the glyphs of Closure(used); others are empty.
    QByteArray Subset(const std::vector<bool> &used) const;

    QString postScriptName;       // letters and digits only
    int bbox[4] = {0, 0, 0, 0};   // thousandths of the em
    int ascent = 0, descent = 0, capHeight = 0;
    double italicAngle = 0;
    bool fixedPitch = false, serif = false;

private:
    QByteArray glyphData(int glyph) const;

    int m_glyphCount = 0, m_unitsPerEm = 1000, m_metricCount = 0;
    bool m_longLoca = false;
    QByteArray m_head, m_hhea, m_maxp, m_hmtx, m_loca, m_glyf;
};
