#pragma once
// How a text of a certificate fits the sheet: the font size and lines the renderer draws it
// with, worked out without drawing, so that the template editor can ask the same question.
//
// A text fits when it stays inside its box and inside the printable sheet (5 mm from each
// edge); such a text is drawn exactly as designed. One that does not is drawn just small
// enough to fit, keeping its alignment, but not below half its design size; if that is not
// enough it breaks into two lines at a space or a hyphen, shrunk further when needed. A text
// is never cut off. A centred text keeps its centre, so the fit measures the room on both
// sides of it. The memo keeps its word wrap and its box: only a word too long for a line
// makes it smaller.
//
// All lengths are in font units of the design resolution (PageRenderer::DesignDpi), measured
// from the top-left corner of the item's box, as the renderer draws.

#include "certificate/RecordedDocument.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QStringList>
#include <vector>

struct TextFitting
{
    bool fits = true;          // drawn as designed
    bool memo = false;         // word-wrapped within its box
    int designPixelSize = 0;   // the font's pixel size at the design resolution
    int pixelSize = 0;         // the pixel size it is drawn at
    QStringList lines;         // a data text: the one or two lines; a memo: its whole text
    QRectF area;               // where the lines are laid out (aligned within its width)
    double lineSpacing = 0;    // distance of the lines of a broken text
    QRectF drawn;              // what the text covers, for hit tests

    bool shrunk() const { return pixelSize < designPixelSize; }
    bool broken() const { return lines.size() > 1 && !memo; }
    // The size drawn at as a share of the design size (1 when it fits).
    double scale() const { return designPixelSize > 0 ? double(pixelSize) / designPixelSize : 1.0; }
};

namespace TextFit {

constexpr double SheetMarginInches = 5.0 / 25.4;

// The fonts measured and drawn with, kept between fits: a font made afresh looks its font
// engine up again, and every question to Qt about a font's metrics takes the font database's
// lock, which all threads drawing certificates share. For one thread (a renderer holds one):
// a font used by two threads has its engine thrown away and loaded again by each.
class FontCache
{
public:
    // The item's font at a pixel size of the design resolution, and its metrics.
    const QFontMetricsF &Metrics(const RecordedItem &item, int pixelSize);
    QFont Font(const RecordedItem &item, int pixelSize);
    // Its line spacing and leading, asked of Qt once per font.
    double LineSpacing(const RecordedItem &item, int pixelSize);
    double Leading(const RecordedItem &item, int pixelSize);
    // The width of a line as the sum of its characters' advances, without shaping it: within
    // a few per cent of its true width (kerning aside); negative for text that needs shaping.
    double CharacterWidth(const RecordedItem &item, int pixelSize, const QString &line);

private:
    struct Entry
    {
        QString family;
        int pixelSize;
        bool bold, italic, underline;
        QFont font;
        QFontMetricsF metrics;
        double lineSpacing, leading;
        QHash<char16_t, double> advances;
    };
    Entry &entry(const RecordedItem &item, int pixelSize);
    std::vector<Entry> m_entries;   // the fonts of a template at the sizes in use, a few dozen
    size_t m_next = 0;              // the entry replaced next when full
};

// How text fits item on a sheet of paperWidth x paperHeight inches; cache, when given, keeps
// the fonts for the next fit.
TextFitting Fit(const RecordedItem &item, const QString &text, double paperWidth, double paperHeight,
                FontCache *cache = nullptr);

}   // namespace TextFit
