#include "certificate/TextFit.h"

#include "certificate/PageRenderer.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr double Slack = 0.01;   // font units: rounding of the measured widths

// Widths of lines in one font at any pixel size.
class Measure
{
public:
    explicit Measure(const QFont &font) : m_font(font) {}

    QFont font(int pixelSize) const
    {
        QFont sized = m_font;
        sized.setPixelSize(std::max(1, pixelSize));
        return sized;
    }
    double width(const QString &line, int pixelSize) const
    {
        return QFontMetricsF(font(pixelSize)).horizontalAdvance(line);
    }
    double widest(const QStringList &lines, int pixelSize) const
    {
        const QFontMetricsF metrics(font(pixelSize));
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    }
    // The widest line of a text word-wrapped at wrapWidth (a word longer than that runs over).
    double widestWrapped(const QString &text, int pixelSize, double wrapWidth) const
    {
        QTextLayout layout(text, font(pixelSize));
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        double widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrapWidth);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest;
    }
    double lineSpacing(int pixelSize) const { return QFontMetricsF(font(pixelSize)).lineSpacing(); }

private:
    QFont m_font;
};

// The largest pixel size from start down to lowest at which widthAt(size) <= room; lowest when
// none is. Widths grow nearly in proportion to the size, so the first guess is close.
template <typename WidthAt> int largestFitting(int start, int lowest, double room, WidthAt widthAt)
{
    const double atStart = widthAt(start);
    if (atStart <= room + Slack)
        return start;
    int size = std::clamp(int(std::floor(start * room / atStart)), lowest, start - 1);
    while (size > lowest && widthAt(size) > room + Slack)
        --size;
    while (size + 1 < start && widthAt(size + 1) <= room + Slack)
        ++size;
    return size;
}

// Memo texts come with Windows line ends; Qt breaks lines at '\n' only.
QString normalisedLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The two lines of the best break at a space (dropped) or after a hyphen (kept): the one whose
// longer line is shortest. Empty when the text has no such place.
QStringList twoLines(const QString &text, const Measure &measure, int pixelSize)
{
    QStringList best;
    double bestWidth = 0;
    for (int i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool space = c == QLatin1Char(' ');
        if (!space && c != QLatin1Char('-') && c != QChar(0x2010))
            continue;
        const QStringList lines {(space ? text.left(i) : text.left(i + 1)).trimmed(), text.mid(i + 1).trimmed()};
        if (lines[0].isEmpty() || lines[1].isEmpty())
            continue;
        const double widest = measure.widest(lines, pixelSize);
        if (best.isEmpty() || widest < bestWidth) {
            best = lines;
            bestWidth = widest;
        }
    }
    return best;
}

}   // namespace

namespace TextFit {

TextFitting Fit(const RecordedItem &item, const QString &text, double paperWidth, double paperHeight)
{
    constexpr double D = PageRenderer::DesignDpi;
    const QFont designFont = PageRenderer::ItemFont(item);
    const Measure measure(designFont);
    TextFitting fit;
    fit.memo = item.kind == RecordedItem::Memo;
    const int design = fit.designPixelSize = fit.pixelSize = designFont.pixelSize();

    // The box and the printable sheet, from the box's left edge.
    const double boxWidth = item.width * D;
    const double sheetLeft = (SheetMarginInches - item.left) * D;
    const double sheetRight = (paperWidth - SheetMarginInches - item.left) * D;
    double lo = std::max(0.0, sheetLeft), hi = std::min(boxWidth, sheetRight);
    // A box (nearly) off the sheet: its text goes on the printable sheet instead.
    const bool boxOnSheet = hi - lo >= D / 25.4;
    if (!boxOnSheet) {
        lo = sheetLeft;
        hi = sheetRight;
    }

    // The room the alignment leaves, and whether the text stands where it was designed to.
    bool inPlace = boxOnSheet;
    switch (item.justify) {
    case TPrintJustify::pjCenter: {
        const double centre = boxWidth / 2;
        if (boxOnSheet && centre >= lo && centre <= hi) {
            const double half = std::min(centre - lo, hi - centre);
            lo = centre - half;
            hi = centre + half;
        } else {
            inPlace = false;
        }
        break;
    }
    case TPrintJustify::pjRight: inPlace = inPlace && hi >= boxWidth; break;
    case TPrintJustify::pjLeft: inPlace = inPlace && lo <= 0; break;
    }
    const double room = hi - lo;
    const int half = (design + 1) / 2;

    double widest = 0;
    if (fit.memo) {
        const QString lines = normalisedLines(text);
        fit.lines = QStringList {lines};
        const auto widthAt = [&](int size) { return measure.widestWrapped(lines, size, room); };
        // As designed it wraps at its box, which may reach past the sheet; wrapped at the room
        // instead, its lines change only when one of them would have left the sheet.
        widest = measure.widestWrapped(lines, design, boxWidth);
        fit.fits = inPlace && widest <= room + Slack;
        if (!fit.fits) {
            fit.pixelSize = largestFitting(design, half, room, widthAt);
            if (widthAt(fit.pixelSize) > room + Slack)
                fit.pixelSize = largestFitting(fit.pixelSize, 1, room, widthAt);
            widest = widthAt(fit.pixelSize);
        }
        fit.area = QRectF(lo, 0, room, item.height * D);
        fit.lineSpacing = measure.lineSpacing(fit.pixelSize);
        fit.drawn = fit.area;
    } else {
        // One line: line separators count as spaces.
        QString line = text;
        for (QChar &c : line)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator)
                c = QLatin1Char(' ');
        fit.lines = QStringList {line};
        widest = measure.width(line, design);
        fit.fits = inPlace && widest <= room + Slack;
        if (!fit.fits) {
            const auto oneLine = [&](int size) { return measure.width(line, size); };
            fit.pixelSize = largestFitting(design, half, room, oneLine);
            if (oneLine(fit.pixelSize) > room + Slack) {
                const QStringList broken = twoLines(line, measure, half);
                if (!broken.isEmpty()) {
                    fit.lines = broken;
                    fit.pixelSize =
                        largestFitting(half, 1, room, [&](int size) { return measure.widest(broken, size); });
                } else {
                    fit.pixelSize = largestFitting(fit.pixelSize, 1, room, oneLine);
                }
            }
            widest = measure.widest(fit.lines, fit.pixelSize);
        }
        fit.lineSpacing = measure.lineSpacing(fit.pixelSize);
        double top = 0;
        if (fit.lines.size() > 1) {
            // Two lines that would run below the printable sheet move up as far as needed.
            const double below =
                (item.top * D + fit.lines.size() * fit.lineSpacing) - (paperHeight - SheetMarginInches) * D;
            if (below > 0)
                top = std::max(-below, (SheetMarginInches - item.top) * D);
        }
        fit.area = fit.fits ? QRectF(0, 0, boxWidth, design * 2.0) : QRectF(lo, top, room, fit.pixelSize * 2.0);
        fit.drawn = QRectF(0, top, widest, fit.lines.size() * fit.lineSpacing);
    }

    // Where the widest line stands within the area.
    const QRectF &area = fit.area;
    double left = area.left();
    if (item.justify == TPrintJustify::pjCenter)
        left = area.center().x() - widest / 2;
    else if (item.justify == TPrintJustify::pjRight)
        left = area.right() - widest;
    if (!fit.memo)
        fit.drawn.moveLeft(left);
    return fit;
}

}   // namespace TextFit
