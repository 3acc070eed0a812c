#pragma once
// The six document-information fields of a PDF file, the JPEG of a picture as PDF output
// stores it, and reading the fields back from a file (with libqpdf).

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

// The picture resampled down to the drawn size and encoded as JPEG at the quality (1..100),
// with its pixel size. Recent results are kept, so a background that every file of a run
// shows is encoded once; safe to call from several threads. Empty when it cannot encode.
QByteArray EncodedJpeg(const std::shared_ptr<const QImage> &picture, const QSize &devicePixels, int quality,
                       QSize *pixelSize);

// Reads the six fields back (empty text for an absent field); raises EReportError.
PdfDocumentInfo ReadPdfDocumentInfo(const QByteArray &pdf);
