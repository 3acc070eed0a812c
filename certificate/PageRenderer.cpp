#include "certificate/PageRenderer.h"

#include "certificate/BoxedText.h"
#include "certificate/QrCode.h"

#include <QFont>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

Qt::Alignment horizontalAlignment(PrintJustify justify)
{
    switch (justify) {
    case PrintJustify::pjCenter: return Qt::AlignHCenter;
    case PrintJustify::pjRight: return Qt::AlignRight;
    case PrintJustify::pjLeft: break;
    }
    return Qt::AlignLeft;
}

// Memo texts come with Windows line ends; Qt breaks lines at '\n' only.
QString normalisedLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

}   // namespace

void PageRenderer::drawQrCode(QPainter &painter, const QString &text, const QRectF &box)
{
    const QrCode code = QrCode::encode(text);
    if (code.isNull())
        return;
    // The modules in a frame where one module is one unit, so the PDF engine writes short
    // numbers; each row's runs of dark modules as one rectangle ("re" in PDF), which keeps a
    // page with a code about as quick to compress as one without.
    const double side = qMin(box.width(), box.height());
    const QRectF square(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
    const double module = side / code.sizeWithQuietZone();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(square, Qt::white);
    painter.translate(square.left() + QrCode::QuietZone * module, square.top() + QrCode::QuietZone * module);
    painter.scale(module, module);
    // Rectangles as large as they go: a run of a row, grown down over the rows below that
    // have the same run, which takes about a third fewer than rows alone.
    const int n = code.size();
    // 1 for a dark module no rectangle covers yet.
    m_qrFree.resize(size_t(n) * size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m_qrFree[size_t(y) * size_t(n) + size_t(x)] = code.dark(x, y) ? 1 : 0;
    m_qrRects.clear();
    for (int y = 0; y < n; ++y) {
        unsigned char *row = m_qrFree.data() + size_t(y) * size_t(n);
        for (int x = 0; x < n; ++x) {
            if (!row[x])
                continue;
            int w = 1;
            while (x + w < n && row[x + w])
                ++w;
            int h = 1;
            for (; y + h < n; ++h) {
                const unsigned char *below = row + size_t(h) * size_t(n) + x;
                if (std::find(below, below + w, 0) != below + w)
                    break;
            }
            for (int j = 0; j < h; ++j)
                std::fill_n(row + size_t(j) * size_t(n) + x, w, 0);
            m_qrRects.append(QRectF(x, y, w, h));
            x += w - 1;
        }
    }
    painter.setBrush(Qt::black);
    painter.drawRects(m_qrRects.constData(), int(m_qrRects.size()));
    painter.restore();
}

QRectF PageRenderer::ItemRect(const RecordedItem &item, double dotsPerInch, QPointF origin)
{
    return QRectF(origin.x() + item.left * dotsPerInch, origin.y() + item.top * dotsPerInch, item.width * dotsPerInch,
                  item.height * dotsPerInch);
}

QFont PageRenderer::ItemFont(const RecordedItem &item)
{
    QFont font(item.fontName);
    // Points on the printed page, at the design resolution of ten units per point.
    font.setPixelSize(std::max(1, int(std::lround(item.fontSize * DesignDpi / 72.0))));
    font.setBold(item.bold);
    font.setItalic(item.italic);
    font.setUnderline(item.underline);
    // Unhinted metrics do not depend on the device, so lines break the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

void PageRenderer::Draw(QPainter &painter, const RecordedPage &page, double dotsPerInch, QPointF origin)
{
    if (!page.layout)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const auto &items = page.layout->items;
    for (size_t i = 0; i < items.size(); ++i) {
        const RecordedItem &item = items[i];
        if (item.kind == RecordedItem::Bitmap) {
            if (!item.picture || item.picture->isNull())
                continue;
            const QRectF box = ItemRect(item, dotsPerInch, origin);
            if (box.width() <= 0 || box.height() <= 0)
                continue;
            const QRectF deviceBox = painter.transform().mapRect(box);
            const QSize devicePixels(std::max(1, int(std::ceil(deviceBox.width()))),
                                     std::max(1, int(std::ceil(deviceBox.height()))));
            painter.drawImage(box, pictureFor(item, devicePixels));
        } else if (item.kind == RecordedItem::QrSymbol) {
            // An empty content (a placeholder without a value) draws no code.
            const QString text = int(i) < page.texts.size() ? page.texts.at(int(i)) : QString();
            drawQrCode(painter, text, ItemRect(item, dotsPerInch, origin));
        } else {
            const QString text = int(i) < page.texts.size() ? page.texts.at(int(i)) : QString();
            if (!text.isEmpty())
                drawText(painter, item, text, *page.layout, dotsPerInch, origin);
        }
    }
    painter.restore();
}

void PageRenderer::drawText(QPainter &painter, const RecordedItem &item, const QString &text,
                            const RecordedLayout &layout, double dotsPerInch, QPointF origin)
{
    const QRectF box = ItemRect(item, dotsPerInch, origin);
    // A line changes only the transform (and the pen, which every text sets): it is set back by
    // hand. Saving the painter's whole state copies brushes Qt shares between all threads,
    // which slows every core when many draw pages at once. A memo also clips.
    const bool memo = item.kind == RecordedItem::Memo;
    const QTransform transform = painter.transform();
    if (memo)
        painter.save();
    painter.translate(box.topLeft());
    painter.scale(dotsPerInch / DesignDpi, dotsPerInch / DesignDpi);
    painter.setPen(ColorFromWindows(item.fontColor));

    const double width = item.width * DesignDpi;
    const Qt::Alignment align = horizontalAlignment(item.justify) | Qt::AlignTop;
    // A text that would leave its box or the printable sheet is drawn smaller (TextFit.h),
    // with the font it was measured with.
    const TextFitting fit = TextFit::Fit(item, text, layout.paperWidth, layout.paperHeight, &m_fonts);
    const int pixelSize = fit.pixelSize;
    if (item.kind == RecordedItem::Memo) {
        // Word-wrapped within the box, clipped at its height; a box off the sheet has its
        // text on the printable sheet instead, clipped there.
        const QRectF designBox(0, 0, width, item.height * DesignDpi);
        painter.setClipRect(fit.fits ? designBox : designBox.united(fit.area), Qt::IntersectClip);
        boxedText(item, pixelSize, normalisedLines(text), fit.fits ? designBox : fit.area, align, true, painter)
            .Draw(painter);
    } else if (fit.fits) {
        // One line at the top of the box.
        boxedText(item, pixelSize, text, QRectF(0, 0, width, pixelSize * 2.0), align, false, painter).Draw(painter);
    } else {
        for (int i = 0; i < fit.lines.size(); ++i)
            boxedText(item, pixelSize, fit.lines.at(i), fit.area.translated(0, i * fit.lineSpacing), align, false,
                      painter)
                .Draw(painter);
    }
    if (memo)
        painter.restore();
    else
        painter.setTransform(transform);
}

const BoxedText &PageRenderer::boxedText(const RecordedItem &item, int pixelSize, const QString &text,
                                         const QRectF &box, Qt::Alignment align, bool wrap, const QPainter &painter)
{
    const TextKey key {text, m_fonts.Font(item, pixelSize), box,
                       int(align) | (wrap ? 0x10000 : 0) | (int(painter.layoutDirection()) << 20)};
    if (auto found = m_texts.constFind(key); found != m_texts.constEnd())
        return **found;
    auto laidOut = std::make_shared<const BoxedText>(text, key.font, m_fonts.Leading(item, pixelSize), box, align, wrap,
                                                     painter.layoutDirection());
    // The texts of a template's pages, and those of the last pages' athletes.
    if (m_texts.size() >= 256)
        m_texts.clear();
    return **m_texts.insert(key, laidOut);
}

QImage PageRenderer::Resampled(const QImage &source, const QSize &devicePixels)
{
    QImage image = source;
    if (devicePixels.width() < source.width() || devicePixels.height() < source.height())
        image = source.scaled(devicePixels.boundedTo(source.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

const QImage &PageRenderer::pictureFor(const RecordedItem &item, const QSize &devicePixels)
{
    const QImage &source = *item.picture;
    const qint64 key = source.cacheKey();
    for (const CachedPicture &cached : m_cache) {
        if (cached.sourceKey == key && cached.size == devicePixels)
            return cached.image;
    }
    QImage image;
    if (DeferPictures) {
        // A stand-in of its own size for each deferred picture, so the PDF writer can tell
        // them apart; coloured, so the PDF engine keeps it an RGB image.
        const int index = int(m_deferred.size());
        image = QImage(3, 5 + index, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        image.setPixelColor(0, 0, QColor(0, 255, 0));
        m_deferred.push_back({image, item.picture, devicePixels});
    } else {
        image = Resampled(source, devicePixels);
    }
    if (m_cache.size() >= 4)
        m_cache.erase(m_cache.begin());
    m_cache.push_back({key, devicePixels, image});
    return m_cache.back().image;
}
