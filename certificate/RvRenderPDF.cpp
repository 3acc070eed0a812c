#include "certificate/RvRenderPDF.h"

#include "certificate/PageRenderer.h"
#include "certificate/PdfDocumentInfo.h"
#include "store/Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

void TRvRenderPDF::Render(const ReportDocument &document, const QString &fileName) const
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (fileName.isEmpty())
        throw EReportError(QStringLiteral("Für die PDF-Ausgabe ist kein Dateiname angegeben."));
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: "
                                          "der Ordner existiert nicht.")
                               .arg(shownName));

    QByteArray raw;
    PageRenderer renderer;
    // Pictures go in as JPEG of their own encoding (cached across files); without a JPEG
    // writer the PDF engine stores them itself.
    static const bool canEncodeJpeg = QImageWriter::supportedImageFormats().contains("jpeg");
    renderer.DeferPictures = canEncodeJpeg;
    {
        QBuffer buffer(&raw);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(MetafileDPI > 0 ? MetafileDPI : 300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(Title);
        writer.setCreator(Creator);
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden.").arg(shownName));
        const double dpi = writer.resolution();
        for (size_t i = 0; i < document.pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            renderer.Draw(painter, document.pages[i], dpi);
        }
        painter.end();
    }

    PdfFinishOptions options;
    options.compressStreams = Compressed;
    for (const PageRenderer::DeferredPicture &deferred : renderer.DeferredPictures()) {
        PdfPicture picture;
        picture.standInSize = deferred.standIn.size();
        picture.jpeg = EncodedJpeg(deferred.source, deferred.devicePixels, ImageQuality, &picture.pixelSize);
        if (picture.jpeg.isEmpty())
            throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden: "
                                              "das Hintergrundbild lässt sich nicht speichern.")
                                   .arg(shownName));
        options.pictures.push_back(std::move(picture));
    }
    const QByteArray finished =
        FinishPdf(raw, PdfDocumentInfo {Title, Author, Subject, KeyWords, Creator, Producer}, options);

    // Written beside the target and renamed over it when complete: a failed run never
    // leaves a half-written file behind.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(finished) != finished.size() || !file.commit())
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2")
                               .arg(shownName, file.errorString()));
}
