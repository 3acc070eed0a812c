#include "certificate/PdfDocumentInfo.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMutex>

#include "certificate/PageRenderer.h"
#include "certificate/PdfPartWriter.h"

// Use the current smart-pointer API of libqpdf.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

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
                dict.replaceKey("/ColorSpace",
                                QPDFObjectHandle::newName(picture.components == 1 ? "/DeviceGray" : "/DeviceRGB"));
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

EReportError cannotFinish(const std::exception &error)
{
    return EReportError(QStringLiteral("Die PDF-Ausgabe kann nicht abgeschlossen werden: %1")
                            .arg(QString::fromLocal8Bit(error.what())));
}

// The information dictionary of a file (direct): that of the laid-out PDF (its dates) with
// the six fields.
QPDFObjectHandle informationOf(QPDF &laidOut, const PdfDocumentInfo &info)
{
    QPDFObjectHandle laidOutInfo = laidOut.getTrailer().getKey("/Info");
    QPDFObjectHandle dict = laidOutInfo.isDictionary() ? laidOutInfo.shallowCopy() : QPDFObjectHandle::newDictionary();
    PdfDocumentInfo values = info;
    for (int i = 0; i < 6; ++i)
        dict.replaceKey(kFieldKeys[i], QPDFObjectHandle::newUnicodeString(fieldOf(values, i)->toStdString()));
    return dict;
}

}   // namespace

void SplitPdf(const QByteArray &bytes, const std::vector<PdfFilePart> &parts, const PdfFinishOptions &options,
              const std::function<void(size_t part, QByteArray &&file)> &deliver)
{
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
    std::unique_ptr<PdfPartWriter> writer;
    try {
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("document.pdf", bytes.constData(), size_t(bytes.size()));
        replaceStandIns(pdf, options);
        pdf.pushInheritedAttributesToPage();
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
        writer = std::make_unique<PdfPartWriter>(pdf, options.compressStreams);
    } catch (const std::exception &error) {
        throw cannotFinish(error);
    }
    for (size_t p = 0; p < parts.size(); ++p) {
        const PdfFilePart &part = parts[p];
        if (part.firstPage < 0 || part.pageCount < 1 || size_t(part.firstPage) + size_t(part.pageCount) > pages.size())
            throw EReportError(QStringLiteral("Die PDF-Ausgabe kann nicht abgeschlossen werden: "
                                              "Seite %1 fehlt.")
                                   .arg(part.firstPage + part.pageCount));
        QByteArray file;
        try {
            file = writer->Write(std::vector<QPDFPageObjectHelper>(pages.begin() + part.firstPage,
                                                                   pages.begin() + part.firstPage + part.pageCount),
                                 informationOf(pdf, part.info));
        } catch (const std::exception &error) {
            throw cannotFinish(error);
        }
        deliver(p, std::move(file));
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
