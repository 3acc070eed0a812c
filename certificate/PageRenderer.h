#pragma once
// Draws one recorded page with QPainter: the same code for the preview, the printer and PDF.
//
// The painter's coordinates are set up by the caller so that the sheet's top-left corner is
// at `origin` and one inch is `dotsPerInch` painter units. Fonts are laid out at a fixed
// design resolution and scaled, so a line breaks and centres the same on every device. A text
// that would leave its box or the printable sheet is drawn smaller, or on two lines (TextFit.h).
//
// A renderer caches the background picture resampled to the size it is drawn at (only ever
// smaller than the source), so a run of pages with one background scales it once and hands
// the same image to the device on every page (the PDF engine then stores it once). It keeps
// its fonts and the texts of the last pages laid out (BoxedText.h), so a text that recurs on
// every page is shaped once. Each renderer is used by one thread; separate renderers share
// nothing mutable.

#include "certificate/RecordedDocument.h"
#include "certificate/TextFit.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <memory>
#include <vector>

class BoxedText;

class PageRenderer
{
public:
    // Draws the page; the painter state is restored afterwards.
    void Draw(QPainter &painter, const RecordedPage &page, double dotsPerInch, QPointF origin = QPointF(0, 0));

    // For PDF output: pictures are drawn as small stand-in images, one per picture and
    // drawn size, which the PDF writer later replaces by the picture as JPEG. This spares
    // the PDF engine from encoding the full picture for every file.
    struct DeferredPicture
    {
        QImage standIn;                         // what the PDF engine got
        std::shared_ptr<const QImage> source;   // the picture
        QSize devicePixels;                     // the size it is drawn at on the device
    };
    bool DeferPictures = false;
    const std::vector<DeferredPicture> &DeferredPictures() const { return m_deferred; }

    // The box of an item on the sheet in painter units.
    static QRectF ItemRect(const RecordedItem &item, double dotsPerInch, QPointF origin = QPointF(0, 0));

    // The font of a text item at the design resolution (DesignDpi units per inch).
    static QFont ItemFont(const RecordedItem &item);
    static constexpr double DesignDpi = 720.0;   // ten units per point

    // The picture resampled down to the drawn size; a smaller picture stays as it is.
    static QImage Resampled(const QImage &source, const QSize &devicePixels);

private:
    // A text as laid out in its box (BoxedText.h), found by all that its layout depends on.
    struct TextKey
    {
        QString text;
        QFont font;
        QRectF box;
        int flags;   // alignment, wrapping and layout direction
        bool operator==(const TextKey &other) const
        {
            return flags == other.flags && box == other.box && text == other.text && font == other.font;
        }
        friend size_t qHash(const TextKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.box.x(), key.box.y(), key.box.width(), key.box.height(),
                              key.flags);
        }
    };

    const QImage &pictureFor(const RecordedItem &item, const QSize &devicePixels);
    void drawQrCode(QPainter &painter, const QString &text, const QRectF &box);
    void drawText(QPainter &painter, const RecordedItem &item, const QString &text, const RecordedLayout &layout,
                  double dotsPerInch, QPointF origin);
    // The text laid out in box with the item's font at pixelSize, kept for the next pages.
    const BoxedText &boxedText(const RecordedItem &item, int pixelSize, const QString &text, const QRectF &box,
                               Qt::Alignment align, bool wrap, const QPainter &painter);

    struct CachedPicture
    {
        qint64 sourceKey = 0;
        QSize size;
        QImage image;
    };
    std::vector<CachedPicture> m_cache;   // a few entries: one per background in use
    std::vector<DeferredPicture> m_deferred;
    TextFit::FontCache m_fonts;   // the fonts the texts are measured and drawn with
    QHash<TextKey, std::shared_ptr<const BoxedText>> m_texts;
    QList<QRectF> m_qrRects;   // reused for each QR code
    std::vector<unsigned char> m_qrFree;
};
