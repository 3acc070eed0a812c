#pragma once
// Finishes a PDF that QPdfWriter produced: puts the pictures, as JPEG, in place of their
// stand-ins, splits it into one file per document laid out in it, and sets each file's six
// document-information fields (Qt itself writes only Title and Creator). Works on the bytes
// in memory with libqpdf.

#include "store/Errors.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct PdfDocumentInfo
{
    QString title, author, subject, keywords, creator, producer;
};

// A picture to put in place of the stand-in image that the PDF engine got.
struct PdfPicture
{
    QSize standInSize;    // the stand-in's pixel size, which tells it apart
    QSize pixelSize;      // the picture's pixel size
    QByteArray jpeg;      // the picture as JPEG
    int components = 3;   // 1 grey, 3 colour
};

struct PdfFinishOptions
{
    bool compressStreams = true;
    std::vector<PdfPicture> pictures;
};

// The picture resampled down to the drawn size and encoded as JPEG at the quality (1..100),
// with its pixel size. Recent results are kept, so a background that every file of a run
// shows is encoded once; safe to call from several threads. Empty when it cannot encode.
QByteArray EncodedJpeg(const std::shared_ptr<const QImage> &picture, const QSize &devicePixels, int quality,
                       QSize *pixelSize);

// A run of pages of the laid-out PDF that becomes a file of its own.
struct PdfFilePart
{
    int firstPage = 0;   // from 0
    int pageCount = 1;
    PdfDocumentInfo info;
};

// Makes one standalone PDF per part, in order, and hands each to deliver as soon as it is
// made. Each file holds its pages with everything they use (fonts, pictures), so fonts and
// pictures are prepared once for all parts. Raises EReportError when the input is no
// readable PDF, a part lies outside it or a stand-in is not found; an exception from
// deliver ends the work and passes on.
void SplitPdf(const QByteArray &pdf, const std::vector<PdfFilePart> &parts, const PdfFinishOptions &options,
              const std::function<void(size_t part, QByteArray &&file)> &deliver);

// Reads the six fields back (empty text for an absent field); raises EReportError.
PdfDocumentInfo ReadPdfDocumentInfo(const QByteArray &pdf);
