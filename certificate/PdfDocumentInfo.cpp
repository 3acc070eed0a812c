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
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <deque>
#include <set>
#include <stdexcept>

namespace {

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
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        return {};
    return bytes;
}

struct CachedJpeg
{
    std::shared_ptr<const QImage> picture;   // held, so its cache key stays its own
    QSize devicePixels;
    int quality = 0;
    QSize pixelSize;
    QByteArray jpeg;
};

QMutex jpegCacheMutex;
std::deque<CachedJpeg> jpegCache;   // the most recent few, newest last
constexpr size_t kJpegCacheSize = 4;

// Puts each picture in place of its stand-in image XObject. Every page refers to the same
// object when the picture repeats, so each object is handled once.
void replaceStandIns(QPDF &pdf, const PdfFinishOptions &options)
{
    if (options.pictures.empty())
        return;
    std::vector<bool> placed(options.pictures.size(), false);
    std::set<QPDFObjGen> done;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (auto &entry : page.getImages()) {
            QPDFObjectHandle image = entry.second;
            if (!done.insert(image.getObjGen()).second)
                continue;
            QPDFObjectHandle dict = image.getDict();
            const long long width = dict.getKey("/Width").getIntValueAsInt();
            const long long height = dict.getKey("/Height").getIntValueAsInt();
            for (size_t i = 0; i < options.pictures.size(); ++i) {
                const PdfPicture &picture = options.pictures[i];
                if (picture.standInSize.width() != width || picture.standInSize.height() != height)
                    continue;
                image.replaceStreamData(picture.jpeg.toStdString(), QPDFObjectHandle::newName("/DCTDecode"),
                                        QPDFObjectHandle::newNull());
                dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.pixelSize.width()));
                dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.pixelSize.height()));
                dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                for (const char *key : {"/DecodeParms", "/SMask", "/Mask", "/Decode", "/ImageMask", "/Interpolate"})
                    dict.removeKey(key);
                placed[i] = true;
                break;
            }
        }
    }
    for (bool ok : placed) {
        if (!ok)
            throw std::runtime_error("picture stand-in not found");
    }
}

}   // namespace

QByteArray FinishPdf(const QByteArray &bytes, const PdfDocumentInfo &info, const PdfFinishOptions &options)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document.pdf", bytes.constData(), size_t(bytes.size()));

        replaceStandIns(pdf, options);

        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle infoDict = trailer.getKey("/Info");
        if (!infoDict.isDictionary()) {
            infoDict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", infoDict);
        }
        PdfDocumentInfo values = info;
        for (int i = 0; i < 6; ++i) {
            infoDict.replaceKey(kFieldKeys[i], QPDFObjectHandle::newUnicodeString(fieldOf(values, i)->toStdString()));
        }

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.setStreamDataMode(options.compressStreams ? qpdf_s_compress : qpdf_s_uncompress);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &error) {
        throw EReportError(QStringLiteral("Die PDF-Ausgabe kann nicht abgeschlossen werden: %1")
                               .arg(QString::fromLocal8Bit(error.what())));
    }
}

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
    if (jpeg.isEmpty())
        return {};
    QMutexLocker lock(&jpegCacheMutex);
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
        if (!infoDict.isDictionary())
            return info;
        for (int i = 0; i < 6; ++i) {
            QPDFObjectHandle value = infoDict.getKey(kFieldKeys[i]);
            if (value.isString())
                *fieldOf(info, i) = QString::fromStdString(value.getUTF8Value());
        }
    } catch (const std::exception &error) {
        throw EReportError(
            QStringLiteral("Die PDF-Datei kann nicht gelesen werden: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    return info;
}
