#include "certificate/RvRenderPDF.h"

#include "certificate/BaselineJpeg.h"
#include "certificate/PageRenderer.h"
#include "certificate/PdfDocumentInfo.h"
#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The file bytes recorded with a picture, when some page of the batch shows it from a JPEG.
std::shared_ptr<const QByteArray> jpegFileOf(const std::vector<TRvRenderPDF::BatchDocument> &batch,
                                             const std::shared_ptr<const QImage> &picture)
{
    // Pages in a row that share one layout object are scanned once; only the last layout is
    // remembered, so one that returns after another is scanned again.
    const RecordedLayout *checked = nullptr;
    for (const TRvRenderPDF::BatchDocument &entry : batch) {
        for (const RecordedPage &page : entry.document->pages) {
            if (!page.layout || page.layout.get() == checked)
                continue;
            checked = page.layout.get();
            for (const RecordedItem &item : page.layout->items) {
                // Pictures are matched by shared pointer, not by content: an equal image held in
                // another object does not count.
                if (item.picture == picture && item.pictureJpeg)
                    return item.pictureJpeg;
            }
        }
    }
    return nullptr;
}

// The picture for its stand-in: a baseline JPEG no finer than it is drawn goes in as its
// file's bytes; any other picture is resampled to the drawn size and encoded as JPEG.
PdfPicture pictureFor(const PageRenderer::DeferredPicture &deferred, const std::shared_ptr<const QByteArray> &file,
                      int quality)
{
    PdfPicture picture;
    picture.standInSize = deferred.standIn.size();
    BaselineJpeg header;
    // The header's size must equal that of the decoded picture, and neither side may exceed the
    // drawn size. A 1000 x 1400 file drawn at 1240 x 1754 goes in unchanged; one of 3000 x 1400 is
    // encoded anew.
    if (file && ReadBaselineJpeg(*file, &header) && header.size == deferred.source->size()
        && header.size.width() <= deferred.devicePixels.width()
        && header.size.height() <= deferred.devicePixels.height()) {
        picture.jpeg = *file;
        picture.pixelSize = header.size;
        picture.components = header.components;
    } else {
        picture.jpeg = EncodedJpeg(deferred.source, deferred.devicePixels, quality, &picture.pixelSize);
    }
    return picture;
}

}   // namespace

bool TRvRenderPDF::LaysOutLike(const TRvRenderPDF &other) const
{
    // The information fields are left out on purpose: they go into each file separately, so
    // documents differing only in title can share a batch.
    return Compressed == other.Compressed && EmbedFonts == other.EmbedFonts && ImageQuality == other.ImageQuality
        && MetafileDPI == other.MetafileDPI;
}

void TRvRenderPDF::RenderBatch(const std::vector<BatchDocument> &batch,
                               const std::function<void(size_t, QByteArray &&)> &deliver)
{
    if (batch.empty())
        return;
    // Layout settings and the name in error messages come from the first entry, even when a later
    // document causes the failure.
    const TRvRenderPDF &settings = *batch.front().settings;
    const QString shownName = QDir::toNativeSeparators(batch.front().fileName);

    // These outlive the block below: the bytes and the deferred pictures are needed after the
    // writer is gone.
    QByteArray raw;
    PageRenderer renderer;
    // Pictures go in as JPEG of their own (their file, or encoded once and cached across
    // batches); without a JPEG writer the PDF engine stores them itself.
    static const bool canEncodeJpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    renderer.DeferPictures = canEncodeJpeg;
    std::vector<PdfFilePart> parts;
    parts.reserve(batch.size());
    {
        QBuffer buffer(&raw);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(settings.MetafileDPI > 0 ? settings.MetafileDPI : 300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painter's origin is the paper's corner.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(settings.Title);
        writer.setCreator(settings.Creator);
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden.").arg(shownName));
        const double dpi = writer.resolution();
        int pageCount = 0;
        for (const BatchDocument &entry : batch) {
            const TRvRenderPDF &info = *entry.settings;
            PdfFilePart part;
            // Documents of 2, 0 and 3 pages get first pages 0, 2 and 3 and page counts 2, 1 and 3.
            part.firstPage = pageCount;
            part.info =
                PdfDocumentInfo {info.Title, info.Author, info.Subject, info.KeyWords, info.Creator, info.Producer};
            // A document without pages still is a file of one empty page.
            const size_t pages = std::max<size_t>(1, entry.document->pages.size());
            for (size_t i = 0; i < pages; ++i) {
                // Beginning the painter already opened the first page, so a break comes only
                // before later ones.
                if (pageCount++ > 0)
                    writer.newPage();
                if (i < entry.document->pages.size())
                    renderer.Draw(painter, entry.document->pages[i], dpi);
            }
            part.pageCount = int(pages);
            parts.push_back(std::move(part));
        }
        // The PDF is complete in the buffer only once painting has ended.
        painter.end();
    }

    PdfFinishOptions options;
    options.compressStreams = settings.Compressed;
    for (const PageRenderer::DeferredPicture &deferred : renderer.DeferredPictures()) {
        PdfPicture picture = pictureFor(deferred, jpegFileOf(batch, deferred.source), settings.ImageQuality);
        // One picture without data ends the whole batch before any file is delivered.
        if (picture.jpeg.isEmpty())
            throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden: "
                                              "das Hintergrundbild lässt sich nicht speichern.")
                                   .arg(shownName));
        options.pictures.push_back(std::move(picture));
    }
    SplitPdf(raw, parts, options, deliver);
}

void TRvRenderPDF::Render(const ReportDocument &document, const QString &fileName) const
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (fileName.isEmpty())
        throw EReportError(QStringLiteral("Für die PDF-Ausgabe ist kein Dateiname angegeben."));
    // The folder is checked before the costly layout.
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: "
                                          "der Ordner existiert nicht.")
                               .arg(shownName));

    QByteArray finished;
    RenderBatch({{&document, this, fileName}}, [&finished](size_t, QByteArray &&file) { finished = std::move(file); });

    // Written beside the target and renamed over it when complete: a failed run never
    // leaves a half-written file behind.
    const QString reason = WriteErrors::WriteWhole(fileName, finished);
    if (!reason.isEmpty())
        throw EReportError(
            QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2").arg(shownName, reason));
}
