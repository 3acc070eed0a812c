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
    Measure(const RecordedItem &item, TextFit::FontCache &cache) : m_item(item), m_cache(cache) {}

    double width(const QString &line, int pixelSize) const
    {
        return m_cache.Metrics(m_item, pixelSize).horizontalAdvance(line);
    }
    double widest(const QStringList &lines, int pixelSize) const
    {
        const QFontMetricsF &metrics = m_cache.Metrics(m_item, pixelSize);
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    }
    // The widest line of a text word-wrapped at wrapWidth (a word longer than that runs over).
    double widestWrapped(const QString &text, int pixelSize, double wrapWidth) const
    {
        // Paragraphs that are not wrapped at all need no layout.
        const QFontMetricsF &metrics = m_cache.Metrics(m_item, pixelSize);
        double widest = 0;
        for (const QStringView paragraph : QStringView(text).split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(paragraph.toString()));
        if (widest <= wrapWidth + Slack)
            return widest;

        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(lines, m_cache.Font(m_item, pixelSize));
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrapWidth);
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest;
    }
    double lineSpacing(int pixelSize) const { return m_cache.LineSpacing(m_item, pixelSize); }
    QFont font(int pixelSize) const { return m_cache.Font(m_item, pixelSize); }

    // Whether every paragraph of text is narrower than room by a margin wide enough for any
    // kerning, judged from its characters' advances: most texts of a certificate are, and
    // need not be shaped for the fit. Gives the estimated width of the widest.
    bool surelyWithin(const QString &text, int pixelSize, double room, double *widest) const
    {
        *widest = 0;
        for (const QStringView paragraph : QStringView(text).split(QLatin1Char('\n'))) {
            const double estimate = m_cache.CharacterWidth(m_item, pixelSize, paragraph.toString());
            if (estimate < 0 || estimate * 1.04 + pixelSize * 0.2 > room)
                return false;
            *widest = std::max(*widest, estimate);
        }
        return true;
    }

private:
    const RecordedItem &m_item;
    TextFit::FontCache &m_cache;
};

// A width function that measures each size once.
template <typename WidthAt> class Remembered
{
public:
    explicit Remembered(WidthAt widthAt) : m_widthAt(std::move(widthAt)) {}
    double operator()(int size)
    {
        for (const auto &[known, width] : m_known)
            if (known == size)
                return width;
        const double width = m_widthAt(size);
        m_known.emplace_back(size, width);
        return width;
    }

private:
    WidthAt m_widthAt;
    std::vector<std::pair<int, double>> m_known;
};

// The largest pixel size from start down to lowest at which widthAt(size) <= room; lowest when
// none is. The fonts are not hinted, so widths grow in proportion to the size: one width gives
// the size, and measuring only confirms it.
template <typename WidthAt> int largestFitting(int start, int lowest, double room, WidthAt &widthAt)
{
    const double atStart = widthAt(start);
    if (atStart <= room + Slack)
        return start;
    int size = std::clamp(int(std::floor(start * room / atStart)), lowest, start - 1);
    while (size > lowest && widthAt(size) > room + Slack)
        --size;
    // One size larger is looked at only when its width as foreseen is close to the room.
    while (size + 1 < start && atStart * (size + 1) / start <= room * 1.01 && widthAt(size + 1) <= room + Slack)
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
// longer line is shortest. Empty when the text has no such place. The line is laid out once;
// the width of each half comes from the running width up to its ends, so a long text costs
// in proportion to its length.
QStringList twoLines(const QString &text, const Measure &measure, int pixelSize)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x2010); };
    bool any = false;
    for (int i = 1; i + 1 < text.size() && !any; ++i)
        any = isBreak(text.at(i));
    if (!any)
        return {};
    QTextLayout layout(text, measure.font(pixelSize));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e9);
    layout.endLayout();

    // Where each half starts and ends once spaces around it are trimmed.
    const int n = int(text.size());
    std::vector<int> nextText(size_t(n) + 1, n), lastTextEnd(size_t(n) + 1, 0);
    for (int i = n - 1; i >= 0; --i)
        nextText[size_t(i)] = text.at(i).isSpace() ? nextText[size_t(i) + 1] : i;
    for (int i = 1; i <= n; ++i)
        lastTextEnd[size_t(i)] = text.at(i - 1).isSpace() ? lastTextEnd[size_t(i) - 1] : i;
    const double start = line.cursorToX(nextText[0]);
    const double end = line.cursorToX(lastTextEnd[size_t(n)]);

    int bestAt = -1;
    double bestWidth = 0;
    for (int i = 1; i + 1 < n; ++i) {
        const QChar c = text.at(i);
        if (!isBreak(c))
            continue;
        const bool space = c == QLatin1Char(' ');
        const int leftEnd = lastTextEnd[size_t(space ? i : i + 1)];
        const int rightStart = nextText[size_t(i) + 1];
        if (leftEnd <= nextText[0] || rightStart >= lastTextEnd[size_t(n)])
            continue;   // a half would be empty
        const double widest = std::max(line.cursorToX(leftEnd) - start, end - line.cursorToX(rightStart));
        if (bestAt < 0 || widest < bestWidth) {
            bestAt = i;
            bestWidth = widest;
        }
    }
    if (bestAt < 0)
        return {};
    const bool space = text.at(bestAt) == QLatin1Char(' ');
    return {(space ? text.left(bestAt) : text.left(bestAt + 1)).trimmed(), text.mid(bestAt + 1).trimmed()};
}

}   // namespace

namespace TextFit {

FontCache::Entry &FontCache::entry(const RecordedItem &item, int pixelSize)
{
    pixelSize = std::max(1, pixelSize);
    for (Entry &e : m_entries) {
        if (e.pixelSize == pixelSize && e.bold == item.bold && e.italic == item.italic && e.underline == item.underline
            && e.family == item.fontName)
            return e;
    }
    QFont font = PageRenderer::ItemFont(item);
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    Entry made {item.fontName,         pixelSize,         item.bold, item.italic, item.underline, font, metrics,
                metrics.lineSpacing(), metrics.leading(), {}};
    constexpr size_t Capacity = 64;
    if (m_entries.size() < Capacity) {
        m_entries.push_back(std::move(made));
        return m_entries.back();
    }
    Entry &replaced = m_entries[m_next];
    m_next = (m_next + 1) % Capacity;
    replaced = std::move(made);
    return replaced;
}

const QFontMetricsF &FontCache::Metrics(const RecordedItem &item, int pixelSize)
{
    return entry(item, pixelSize).metrics;
}

QFont FontCache::Font(const RecordedItem &item, int pixelSize)
{
    return entry(item, pixelSize).font;
}

double FontCache::LineSpacing(const RecordedItem &item, int pixelSize)
{
    return entry(item, pixelSize).lineSpacing;
}

double FontCache::Leading(const RecordedItem &item, int pixelSize)
{
    return entry(item, pixelSize).leading;
}

double FontCache::CharacterWidth(const RecordedItem &item, int pixelSize, const QString &line)
{
    Entry &e = entry(item, pixelSize);
    double width = 0;
    for (const QChar c : line) {
        // Marks, surrogates and controls combine or vanish in shaping: no estimate then.
        if (c.isSurrogate() || c.isMark() || c.unicode() < 32)
            return -1;
        auto found = e.advances.constFind(c.unicode());
        if (found == e.advances.constEnd())
            found = e.advances.insert(c.unicode(), e.metrics.horizontalAdvance(c));
        width += *found;
    }
    return width;
}

TextFitting Fit(const RecordedItem &item, const QString &text, double paperWidth, double paperHeight, FontCache *cache)
{
    constexpr double D = PageRenderer::DesignDpi;
    FontCache ownCache;
    const Measure measure(item, cache ? *cache : ownCache);
    TextFitting fit;
    fit.memo = item.kind == RecordedItem::Memo;
    const int design = fit.designPixelSize = fit.pixelSize = PageRenderer::ItemFont(item).pixelSize();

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
    case PrintJustify::pjCenter: {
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
    case PrintJustify::pjRight: inPlace = inPlace && hi >= boxWidth; break;
    case PrintJustify::pjLeft: inPlace = inPlace && lo <= 0; break;
    }
    const double room = hi - lo;
    const int half = (design + 1) / 2;

    double widest = 0;
    if (fit.memo) {
        const QString lines = normalisedLines(text);
        fit.lines = QStringList {lines};
        Remembered widthAt([&](int size) { return measure.widestWrapped(lines, size, room); });
        // As designed it wraps at its box, which may reach past the sheet; wrapped at the room
        // instead, its lines change only when one of them would have left the sheet.
        fit.fits = inPlace
            && (measure.surelyWithin(lines, design, room, &widest)
                || (widest = measure.widestWrapped(lines, design, boxWidth)) <= room + Slack);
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
        fit.fits = inPlace
            && (measure.surelyWithin(line, design, room, &widest)
                || (widest = measure.width(line, design)) <= room + Slack);
        if (!fit.fits) {
            Remembered oneLine([&](int size) { return measure.width(line, size); });
            fit.pixelSize = largestFitting(design, half, room, oneLine);
            widest = oneLine(fit.pixelSize);
            if (widest > room + Slack) {
                const QStringList broken = twoLines(line, measure, half);
                if (!broken.isEmpty()) {
                    fit.lines = broken;
                    Remembered twoAt([&](int size) { return measure.widest(broken, size); });
                    fit.pixelSize = largestFitting(half, 1, room, twoAt);
                    widest = twoAt(fit.pixelSize);
                } else {
                    fit.pixelSize = largestFitting(fit.pixelSize, 1, room, oneLine);
                    widest = oneLine(fit.pixelSize);
                }
            }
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
    if (item.justify == PrintJustify::pjCenter)
        left = area.center().x() - widest / 2;
    else if (item.justify == PrintJustify::pjRight)
        left = area.right() - widest;
    if (!fit.memo)
        fit.drawn.moveLeft(left);
    return fit;
}

}   // namespace TextFit
