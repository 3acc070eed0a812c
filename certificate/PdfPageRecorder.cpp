/*
 * Turns the calls of a QPainter into PDF content operators and collects the fonts and images they
 * refer to. BeginPage() empties the page and writes the matrix from device units to points; the
 * painter then hands its state to updateState(), and its drawing calls append to page.content;
 * TakePage() moves the result out once the painter has ended. Paths are mapped to device units
 * before they are written, while text, images and plain rectangle fills carry the painter's
 * transform in a group of their own. A changed clip is written only when something is next drawn.
 */
#include "certificate/PdfPageRecorder.h"

#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>

#include <cmath>
#include <cstdio>

namespace {

// A number with up to five decimals, without trailing zeros; written by hand, as printf's
// floating-point formatting would cost more than all else of a page.
void number(QByteArray &out, double value)
{
    // The value becomes a whole number of hundred-thousandths, written from the last digit
    // backwards: 0.24 gives 24000, three zeros are dropped, leaving 24 with two decimals, and the
    // text is "0.24" and a space.
    long long scaled = std::llround(value * 100000.0);
    char text[32];
    char *end = text + sizeof(text);
    char *p = end;
    *--p = ' ';   // the separator, appended with the number in one go
    // The sign is read after rounding, so -0.000001 is written as 0 and not as -0.
    const bool negative = scaled < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(scaled) : scaled;
    int decimals = 5;
    // Trailing zeros of the fraction say nothing.
    while (decimals > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --decimals;
    }
    for (int i = 0; i < decimals; ++i) {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        *--p = '-';
    out.append(p, end - p);
}

// Qt and PDF both multiply row vectors, so the numbers go out in Qt's order. cm puts the new
// matrix before the current one: of two in a row, the later is applied to coordinates first.
void matrix(QByteArray &out, const QTransform &t)
{
    number(out, t.m11());
    number(out, t.m12());
    number(out, t.m21());
    number(out, t.m22());
    number(out, t.dx());
    number(out, t.dy());
    out.append("cm\n");
}

// Writes the low 16 bits as four hex digits, the two-byte code of a glyph in a TJ string: glyph
// 419 becomes 01A3.
void appendHex4(QByteArray &out, quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char text[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                          digits[value & 15]};
    out.append(text, 4);
}

void colour(QByteArray &out, const QColor &c, bool stroke)
{
    number(out, c.redF());
    number(out, c.greenF());
    number(out, c.blueF());
    out.append(stroke ? "RG\n" : "rg\n");
}

// Expects a path already in device units and only builds it; the caller appends the operator that
// fills, strokes or clips with it.
void pathOperators(QByteArray &out, const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            number(out, e.x);
            number(out, e.y);
            out.append("m\n");
            break;
        case QPainterPath::LineToElement:
            number(out, e.x);
            number(out, e.y);
            out.append("l\n");
            break;
        case QPainterPath::CurveToElement:
            // A curve is stored as three elements: two control points and the end point. They are
            // written together in the order c takes them, and i then skips the two data elements.
            for (int k = 0; k < 3 && i + k < path.elementCount(); ++k) {
                number(out, path.elementAt(i + k).x);
                number(out, path.elementAt(i + k).y);
            }
            out.append("c\n");
            i += 2;
            break;
        case QPainterPath::CurveToDataElement: break;
        }
    }
}

}   // namespace

// The engine behind PdfPageRecorder, which owns it and reads page directly. Each fill, stroke and
// text writes its own colour, so none of them relies on the colour an earlier one left behind.
class PdfPageEngine : public QPaintEngine
{
public:
    explicit PdfPageEngine(PdfPageRecorder &device) : QPaintEngine(AllFeatures), m_device(device) {}

    PdfRecordedPage page;

    bool begin(QPaintDevice *) override
    {
        m_transform = QTransform();
        m_clip = QPainterPath();
        m_clipOn = false;
        m_clipDirty = false;
        m_inClip = false;
        return true;
    }
    bool end() override
    {
        closeClip();
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        // The transform is taken before the clips, because clipTo() maps a new clip with
        // m_transform.
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyClipEnabled) {
            m_clipOn = state.isClipEnabled();
            m_clipDirty = true;
        }
        if (flags & DirtyClipPath)
            clipTo(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            clipTo(path, state.clipOperation());
        }
    }

    // Writes the shaped text in a group under the painter's transform. The shaped offsets count
    // from the baseline's start, so adding origin places them; colour and transform are written
    // here and need no part in the cache key.
    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.isEmpty())
            return;
        const std::shared_ptr<const ShapedText> shaped = shapedFor(text, item.font());
        // Must come before the q below: a changed clip writes its own Q and q, which would
        // otherwise pair with the wrong group.
        applyClip();
        QByteArray &out = page.content;
        out.append("q\n");
        colour(out, m_pen.color(), false);
        matrix(out, m_transform);
        for (const ShapedText::Run &run : shaped->runs) {
            // fillPath() takes device units, so the group with the painter's matrix is closed for
            // it and opened again for the next run. The clip is already applied, so no clip
            // operators come in between.
            if (!run.font) {
                out.append("Q\n");
                fillPath(m_transform.map(run.outlines.translated(origin)), m_pen.color());
                out.append("q\n");
                colour(out, m_pen.color(), false);
                matrix(out, m_transform);
                continue;
            }
            const int index = fontIndex(run.font);
            std::vector<PdfFont::GlyphUse> &uses = page.fonts[size_t(index)].glyphs;
            uses.insert(uses.end(), run.uses.begin(), run.uses.end());
            out.append("BT\n/F");
            out.append(QByteArray::number(index));
            out.append(' ');
            number(out, run.size);
            out.append("Tf\n");
            for (const ShapedText::Segment &segment : run.segments) {
                // Turns the glyphs over against the page's downward y axis, or they would stand
                // upside down. Tm sets the text matrix outright, so each segment is placed from
                // the origin and not from where the last one ended.
                out.append("1 0 0 -1 ");
                number(out, origin.x() + segment.offset.x());
                number(out, origin.y() + segment.offset.y());
                out.append("Tm\n");
                out.append(segment.show);
            }
            out.append("ET\n");
        }
        out.append("Q\n");
    }

    void drawPath(const QPainterPath &path) override
    {
        const QPainterPath mapped = m_transform.map(path);
        if (m_brush.style() != Qt::NoBrush)
            fillPath(mapped, m_brush.color());
        if (m_pen.style() != Qt::NoPen)
            strokePath(mapped);
    }

    void drawRects(const QRectF *rects, int count) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush, stroke = m_pen.style() != Qt::NoPen;
        // Up to TxScale the transform only moves and scales, so the sides stay parallel to the
        // axes and re will do. Under rotation or shear the fill goes through a mapped path, as
        // outlines do in either case.
        const bool plain = m_transform.type() <= QTransform::TxScale;
        if (fill && plain)
            fillRects(rects, count);
        if ((fill && !plain) || stroke) {
            QPainterPath path;
            for (int i = 0; i < count; ++i)
                path.addRect(rects[i]);
            const QPainterPath mapped = m_transform.map(path);
            if (fill && !plain)
                fillPath(mapped, m_brush.color());
            if (stroke)
                strokePath(mapped);
        }
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode == PolylineMode) {
            if (m_pen.style() != Qt::NoPen)
                strokePath(m_transform.map(path));
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawPath(path);
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
    {
        if (image.isNull())
            return;
        std::shared_ptr<const PdfImage> pdfImage = m_device.ImageFor ? m_device.ImageFor(image) : nullptr;
        if (!pdfImage)
            pdfImage = PdfImageFromPixels(image);
        int index = -1;
        // Compared by pointer: an image drawn repeatedly shares an entry only if ImageFor returns
        // the same object for it. The position in page.images is the number in the /Im name.
        for (size_t i = 0; i < page.images.size(); ++i)
            if (page.images[i] == pdfImage)
                index = int(i);
        if (index < 0) {
            index = int(page.images.size());
            page.images.push_back(pdfImage);
        }
        applyClip();
        QByteArray &out = page.content;
        out.append("q\n");
        matrix(out, m_transform);
        // PDF draws an image into the unit square with its top row at y = 1, so the square is
        // stretched to the target and turned over. A target at (10, 20) of 100 x 50 gives 100 0 0
        // -50 10 70, which sends (0, 1) to (10, 20).
        const QTransform placed(target.width(), 0, 0, -target.height(), target.left(), target.bottom());
        matrix(out, placed);
        out.append("/Im");
        out.append(QByteArray::number(index));
        out.append(" Do\nQ\n");
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override
    {
        drawImage(target, pixmap.toImage(), source, Qt::AutoColor);
    }

private:
    // A text laid out as Qt shows it in one line, with what the content stream says for it
    // relative to the baseline's start; texts repeat from page to page (the race, the
    // date), so they are kept for the next pages.
    struct ShapedText
    {
        struct Segment
        {
            QPointF offset;    // of the segment's first glyph from the baseline's start
            QByteArray show;   // "[<...> adjust <...>] TJ"
        };
        struct Run
        {
            std::shared_ptr<PdfFont> font;   // null: drawn as outlines
            double size = 0;
            std::vector<Segment> segments;
            std::vector<PdfFont::GlyphUse> uses;
            QPainterPath outlines;   // when not embedded
        };
        std::vector<Run> runs;
    };

    // Returns the cached result for the text and font, or lays the text out and turns each glyph
    // run into TJ segments, or into outlines when its face has no PdfFont. The caller's shared
    // pointer stays valid when the cache is cleared.
    std::shared_ptr<const ShapedText> shapedFor(const QString &text, const QFont &font)
    {
        // Kept per thread, across pages and runs.
        thread_local QHash<std::pair<QString, QFont>, std::shared_ptr<const ShapedText>> known;
        const auto key = std::make_pair(text, font);
        if (auto found = known.constFind(key); found != known.constEnd())
            return found.value();
        auto shaped = std::make_shared<ShapedText>();
        // Laid out again as one line with the item's font: the glyphs Qt shows for it.
        QTextLayout layout(text, font);
        layout.setCacheEnabled(true);   // glyphRuns() below takes the glyphs shaped here
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e9);
        layout.endLayout();
        if (!line.isValid())
            return shaped;
        // Glyph positions count from the top of the line; taking the ascent off measures them from
        // the baseline.
        const double ascent = line.ascent();
        for (const QGlyphRun &glyphRun : line.glyphRuns()) {
            const QRawFont raw = glyphRun.rawFont();
            const QList<quint32> glyphs = glyphRun.glyphIndexes();
            const QList<QPointF> positions = glyphRun.positions();
            ShapedText::Run run;
            run.font = PdfFont::ForRawFont(raw);
            if (!run.font) {
                // A face that cannot be embedded is drawn as outlines.
                for (int i = 0; i < glyphs.size(); ++i)
                    run.outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
                run.outlines.translate(0, -ascent);
                shaped->runs.push_back(std::move(run));
                continue;
            }
            run.size = raw.pixelSize();
            run.uses = characterUses(raw, text, glyphs);
            const PdfFontProgram &program = run.font->Program();
            int i = 0;
            while (i < glyphs.size()) {
                // One line of glyphs on a baseline; the advances between them as adjustments.
                ShapedText::Segment segment;
                segment.offset = QPointF(positions[i].x(), positions[i].y() - ascent);
                segment.show = "[<";
                // Where a reader's pen stands after the glyphs so far, going by the font program's
                // widths and not by Qt's advances.
                double pen = positions[i].x();
                int j = i;
                for (; j < glyphs.size(); ++j) {
                    const double x = positions[j].x();
                    // TJ moves along the baseline only, so a glyph at another height starts a new
                    // segment. The first glyph is taken without this test, so i advances on every
                    // turn.
                    if (j > i && std::abs(positions[j].y() - positions[i].y()) > 0.001)
                        break;
                    // TJ subtracts its numbers, given in thousandths of the font size, so a
                    // positive one moves left. At size 20 with the pen at 30 and the glyph at 29
                    // the adjustment is 50.
                    const double adjust = (pen - x) * 1000.0 / run.size;
                    // A difference too small to write is left in pen, which is then not set to x,
                    // so small ones add up until they pass the limit.
                    if (j > i && std::abs(adjust) > 0.05) {
                        segment.show.append("> ");
                        number(segment.show, adjust);
                        segment.show.append('<');
                        pen = x;
                    }
                    appendHex4(segment.show, glyphs[j]);
                    pen += program.Width(int(glyphs[j])) * run.size / 1000.0;
                }
                segment.show.append(">] TJ\n");
                run.segments.push_back(std::move(segment));
                i = j;
            }
            shaped->runs.push_back(std::move(run));
        }
        if (known.size() >= 512)
            known.clear();
        known.insert(key, shaped);
        return shaped;
    }

    // Which character each glyph stands for, from the face's own character map.
    static std::vector<PdfFont::GlyphUse> characterUses(const QRawFont &raw, const QString &text,
                                                        const QList<quint32> &glyphs)
    {
        // The face maps characters to glyphs; this turns the map round for the characters of the
        // text. Where two share a glyph, the first in the text is kept.
        QHash<quint32, char32_t> mapped;
        for (uint c : text.toUcs4()) {
            const char32_t character = c;
            const QList<quint32> found = raw.glyphIndexesForString(QString::fromUcs4(&character, 1));
            if (found.size() == 1 && found[0] != 0 && !mapped.contains(found[0]))
                mapped.insert(found[0], character);
        }
        std::vector<PdfFont::GlyphUse> uses;
        uses.reserve(size_t(glyphs.size()));
        for (quint32 g : glyphs)
            uses.push_back({g, mapped.value(g, 0)});
        return uses;
    }

    // The index is both the place in page.fonts and the number in the /F name. Entries are only
    // appended while a page is recorded, so names already written stay right.
    int fontIndex(const std::shared_ptr<PdfFont> &font)
    {
        for (size_t i = 0; i < page.fonts.size(); ++i)
            if (page.fonts[i].font == font)
                return int(i);
        page.fonts.push_back({font, {}});
        return int(page.fonts.size() - 1);
    }

    void clipTo(const QPainterPath &path, Qt::ClipOperation operation)
    {
        const QPainterPath mapped = m_transform.map(path);
        if (operation == Qt::NoClip) {
            m_clipOn = false;
            m_clip = QPainterPath();
        } else if (operation == Qt::IntersectClip && m_clipOn) {
            m_clip = m_clip.intersected(mapped);
        } else {
            m_clip = mapped;
            m_clipOn = true;
        }
        m_clipDirty = true;
    }

    void closeClip()
    {
        if (m_inClip)
            page.content.append("Q\n");
        m_inClip = false;
    }

    // A PDF clip can only shrink, so a new one needs the old group's Q first and then a q of its
    // own. The dirty flag puts this off until something is drawn, so clip changes with no drawing
    // between them write nothing.
    void applyClip()
    {
        if (!m_clipDirty)
            return;
        m_clipDirty = false;
        closeClip();
        if (!m_clipOn)
            return;
        page.content.append("q\n");
        pathOperators(page.content, m_clip);
        page.content.append(m_clip.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n");
        m_inClip = true;
    }

    void fillPath(const QPainterPath &path, const QColor &c)
    {
        applyClip();
        QByteArray &out = page.content;
        colour(out, c, false);
        pathOperators(out, path);
        out.append(path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n");
    }

    // Rectangles under a transform of scale and offset only: "re" operators in the painter's
    // own frame, so a QR code of unit modules writes whole numbers. All "re" run the same way
    // round, so the nonzero rule fills their union as the painter does.
    void fillRects(const QRectF *rects, int count)
    {
        applyClip();
        QByteArray &out = page.content;
        out.append("q\n");
        colour(out, m_brush.color(), false);
        if (!m_transform.isIdentity())
            matrix(out, m_transform);
        for (int i = 0; i < count; ++i) {
            // A negative width or height would reverse a rectangle's direction, and under the
            // nonzero rule it would cancel out where it overlaps another. normalized() turns x 10,
            // width -4 into x 6, width 4.
            const QRectF r = rects[i].width() < 0 || rects[i].height() < 0 ? rects[i].normalized() : rects[i];
            number(out, r.x());
            number(out, r.y());
            number(out, r.width());
            number(out, r.height());
            out.append("re\n");
        }
        out.append("f\nQ\n");
    }

    void strokePath(const QPainterPath &path)
    {
        applyClip();
        QByteArray &out = page.content;
        colour(out, m_pen.color(), true);
        // The path is already mapped, so the pen width is scaled by hand, by the square root of
        // the area factor: a scale of 2 by 8 gives 4, and a pen of 0.5 becomes 2. A cosmetic pen
        // keeps its width in device units.
        const double scale = std::sqrt(std::abs(m_transform.determinant()));
        number(out, m_pen.widthF() <= 0 ? 1.0 : m_pen.widthF() * (m_pen.isCosmetic() ? 1.0 : scale));
        out.append("w\n");
        pathOperators(out, path);
        out.append("S\n");
    }

    PdfPageRecorder &m_device;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    QPainterPath m_clip;
    // m_clipOn: m_clip is in force; m_clipDirty: the stream does not show the current clip yet;
    // m_inClip: the q that applyClip() wrote is still open.
    bool m_clipOn = false, m_clipDirty = false, m_inClip = false;
};

PdfPageRecorder::PdfPageRecorder() : m_engine(std::make_unique<PdfPageEngine>(*this))
{}

PdfPageRecorder::~PdfPageRecorder() = default;

QPaintEngine *PdfPageRecorder::paintEngine() const
{
    return m_engine.get();
}

// Call it before the painter begins: metric() answers from the sheet and resolution set here. The
// old page is dropped, so one not yet taken is lost.
void PdfPageRecorder::BeginPage(QSizeF sheetInches, double dotsPerInch)
{
    m_sheet = sheetInches;
    m_dpi = dotsPerInch;
    PdfRecordedPage &page = m_engine->page;
    page = PdfRecordedPage();
    // Whole points, as Qt's page sizes give the sheet (A4: 595 x 842).
    page.pointSize = QSizeF(std::round(sheetInches.width() * 72.0), std::round(sheetInches.height() * 72.0));
    page.content.reserve(4096);
    // Device units (top-left origin, y down) onto PDF points (bottom-left origin, y up).
    const double scale = 72.0 / dotsPerInch;
    // At 300 dpi on A4 this writes 0.24 0 0 -0.24 0 842 cm, so the device's corner (0, 0) lands at
    // (0, 842).
    matrix(page.content, QTransform(scale, 0, 0, -scale, 0, page.pointSize.height()));
}

// Take the page after the painter has ended, when end() has closed the last clip group.
PdfRecordedPage PdfPageRecorder::TakePage()
{
    return std::move(m_engine->page);
}

int PdfPageRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return int(std::lround(m_sheet.width() * m_dpi));
    case PdmHeight: return int(std::lround(m_sheet.height() * m_dpi));
    case PdmWidthMM: return int(std::lround(m_sheet.width() * 25.4));
    case PdmHeightMM: return int(std::lround(m_sheet.height() * 25.4));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return int(std::lround(m_dpi));
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}

std::shared_ptr<const PdfImage> PdfImageFromPixels(const QImage &image)
{
    auto pdfImage = std::make_shared<PdfImage>();
    const bool grey = image.isGrayscale();
    const QImage pixels = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    QByteArray raw;
    // QImage pads its rows to multiples of four bytes while PDF expects them packed, so rows are
    // copied one by one at this length: three RGB pixels are 9 bytes of a 12-byte row.
    const int rowBytes = pixels.width() * (grey ? 1 : 3);
    raw.reserve(rowBytes * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        raw.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    // qCompress() puts a four-byte length before the zlib stream; FlateDecode wants the stream
    // alone.
    pdfImage->data = qCompress(raw).mid(4);
    pdfImage->filter = "/FlateDecode";
    pdfImage->width = pixels.width();
    pdfImage->height = pixels.height();
    pdfImage->components = grey ? 1 : 3;
    return pdfImage;
}
