#pragma once
// Records what a QPainter draws on a page as PDF content: the page's content stream and
// the fonts and pictures it uses. Text is laid out by Qt as on every other device and kept
// as text (glyphs of embedded fonts), pictures and shapes as PDF objects. The result is
// a value that any thread can hand to the PDF writer (PdfFileWriter.h).
//
// Coordinates: the device has `dotsPerInch` units per inch with the origin at the top-left
// corner of the sheet, as QPdfWriter's.

#include "certificate/PdfFont.h"

#include <QByteArray>
#include <QImage>
#include <QPaintDevice>
#include <QSizeF>
#include <functional>
#include <memory>
#include <vector>

// A picture as a PDF image object, ready to be written.
struct PdfImage
{
    QByteArray data;     // the stream as it is written
    QByteArray filter;   // "/DCTDecode" (JPEG) or "/FlateDecode"
    int width = 0, height = 0;
    int components = 3;   // 1 grey, 3 colour
};

struct PdfRecordedPage
{
    QSizeF pointSize;     // the sheet in points
    QByteArray content;   // the content stream, not compressed
    struct FontUse
    {
        std::shared_ptr<PdfFont> font;
        std::vector<PdfFont::GlyphUse> glyphs;
    };
    std::vector<FontUse> fonts;                            // /F0, /F1, ...
    std::vector<std::shared_ptr<const PdfImage>> images;   // /Im0, /Im1, ...
};

class PdfPageEngine;

class PdfPageRecorder : public QPaintDevice
{
public:
    PdfPageRecorder();
    ~PdfPageRecorder() override;

    // Starts a page; paint it with a QPainter on this device, then take it.
    void BeginPage(QSizeF sheetInches, double dotsPerInch);
    PdfRecordedPage TakePage();

    // Turns a drawn image into a PDF image; when it returns null the image is stored as it
    // is drawn (compressed pixels).
    std::function<std::shared_ptr<const PdfImage>(const QImage &image)> ImageFor;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfPageEngine> m_engine;
    QSizeF m_sheet {21.0 / 2.54, 29.7 / 2.54};
    double m_dpi = 300;
};

// The pixels of an image as a Flate-compressed PDF image (RGB, or grey when it is grey).
std::shared_ptr<const PdfImage> PdfImageFromPixels(const QImage &image);
