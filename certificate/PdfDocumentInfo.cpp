/*
 * Makes the JPEG bytes of a picture through a small process-wide cache, and reads the information
 * fields of a PDF back with libqpdf. The cache and its mutex are the only shared state: a call
 * looks up, encodes without the lock, then looks up again before it stores. Reading keeps no state
 * between calls.
 */
#include "certificate/PdfDocumentInfo.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMutex>

#include "certificate/PageRenderer.h"

// Use the current smart-pointer API of libqpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <deque>

namespace {

// The order must match that of fieldOf, as the reading loop uses one index for both.
const char *const kFieldKeys[] = {"/Title", "/Author", "/Subject", "/Keywords", "/Creator", "/Producer"};

QString *fieldOf(PdfDocumentInfo &info, int index)
{
    QString *fields[] = {&info.title, &info.author, &info.subject, &info.keywords, &info.creator, &info.producer};
    return fields[index];
}

QByteArray encodeJpeg(const QImage &picture, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 1, 100));
    // RGB888 has no alpha channel, so the JPEG is written from plain 8-bit colour.
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        return {};
    return bytes;
}

struct CachedJpeg
{
    // The lookup compares pointers; while an entry shares ownership, no other picture can get this
    // address.
    std::shared_ptr<const QImage> picture;   // held, so its cache key stays its own
    QSize devicePixels;
    int quality = 0;
    QSize pixelSize;
    QByteArray jpeg;
};

QMutex jpegCacheMutex;
// A hit does not move its entry, so the one stored first is dropped first, even if it is still in
// use.
std::deque<CachedJpeg> jpegCache;   // the most recent few, newest last
constexpr size_t kJpegCacheSize = 4;

}   // namespace

QByteArray EncodedJpeg(const std::shared_ptr<const QImage> &picture, const QSize &devicePixels, int quality,
                       QSize *pixelSize)
{
    if (!picture)
        return {};
    {
        QMutexLocker lock(&jpegCacheMutex);
        for (const CachedJpeg &cached : jpegCache) {
            if (cached.picture == picture && cached.devicePixels == devicePixels && cached.quality == quality) {
                *pixelSize = cached.pixelSize;
                return cached.jpeg;
            }
        }
    }
    // Encoded outside the lock; two threads may both encode a new picture once.
    const QImage resampled = PageRenderer::Resampled(*picture, devicePixels);
    const QByteArray jpeg = encodeJpeg(resampled, quality);
    *pixelSize = resampled.size();
    // A failed encoding is not stored, so the next call tries again.
    if (jpeg.isEmpty())
        return {};
    QMutexLocker lock(&jpegCacheMutex);
    // Another thread may have encoded it meanwhile: all then share the first one's bytes, so
    // a document made on several threads stores the picture once.
    for (const CachedJpeg &cached : jpegCache) {
        if (cached.picture == picture && cached.devicePixels == devicePixels && cached.quality == quality) {
            *pixelSize = cached.pixelSize;
            return cached.jpeg;
        }
    }
    jpegCache.push_back({picture, devicePixels, quality, resampled.size(), jpeg});
    while (jpegCache.size() > kJpegCacheSize)
        jpegCache.pop_front();
    return jpeg;
}

PdfDocumentInfo ReadPdfDocumentInfo(const QByteArray &bytes)
{
    PdfDocumentInfo info;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document.pdf", bytes.constData(), size_t(bytes.size()));
        QPDFObjectHandle infoDict = pdf.getTrailer().getKey("/Info");
        // Without an information dictionary the fields all stay empty, which is not an error.
        if (!infoDict.isDictionary())
            return info;
        for (int i = 0; i < 6; ++i) {
            QPDFObjectHandle value = infoDict.getKey(kFieldKeys[i]);
            // A field that is absent or not a string is left empty.
            if (value.isString())
                *fieldOf(info, i) = QString::fromStdString(value.getUTF8Value());
        }
    } catch (const std::exception &error) {
        // libqpdf reports a damaged file by exceptions derived from std::exception; callers get
        // them as EReportError.
        throw EReportError(
            QStringLiteral("Die PDF-Datei kann nicht gelesen werden: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    return info;
}
