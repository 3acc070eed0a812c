#pragma once
// Finishes a PDF that QPdfWriter produced: sets the six document-information fields (Qt
// itself writes only Title and Creator) and puts the pictures, as JPEG at the wanted
// quality, in place of their stand-ins. Works on the bytes in memory with libqpdf.

#include "store/Errors.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

struct PdfDocumentInfo
{
    QString title, author, subject, keywords, creator, producer;
};

// A picture to put in place of the stand-in image that the PDF engine got.
struct PdfPicture
{
    QSize standInSize;   // the stand-in's pixel size, which tells it apart
    QSize pixelSize;     // the picture's pixel size
    QByteArray jpeg;     // the picture as JPEG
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

// Returns the finished PDF; raises EReportError when the input is no readable PDF or a
// stand-in is not found.
QByteArray FinishPdf(const QByteArray &pdf, const PdfDocumentInfo &info, const PdfFinishOptions &options);

// Reads the six fields back (empty text for an absent field); raises EReportError.
PdfDocumentInfo ReadPdfDocumentInfo(const QByteArray &pdf);
