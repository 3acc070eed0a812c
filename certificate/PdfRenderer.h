#pragma once
// Writes recorded documents as PDF files, drawn by the one page renderer, with the six
// document-information fields. Every PDF output goes through here: a page is recorded as
// PDF content (PdfPageRecorder.h) and a file assembled from its pages with fonts and
// pictures that are made once per process and kept as ready bytes (PdfFileWriter.h). All
// calls are safe from any thread.

#include "certificate/RecordedDocument.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class PdfRenderer
{
public:
    QString Title, Author = QStringLiteral("TAKTOR"), Subject = QStringLiteral("Ehrenblatt"),
                   KeyWords = QStringLiteral("Urkunde"), Creator, Producer;
    bool Compressed = true;
    bool EmbedFonts = true;
    int ImageQuality = 90;
    int MetafileDPI = 300;
    bool PdfA = false;   // PDF/A-1b, for archive copies

    // The whole file of the document, in memory: for one certificate or a few pages.
    // Raises EReportError.
    QByteArray FileBytes(const ReportDocument &document) const;

    // Writes the document as a PDF file: page by page to a temporary file beside fileName
    // (so a document of any length holds no more than a page at a time), put on the disk
    // and renamed over it when complete. Raises EReportError.
    void Render(const ReportDocument &document, const QString &fileName) const;

    // One document of a batch: its pages, the settings it was recorded with (their six
    // information fields go into its file) and the name of its file, for messages.
    struct BatchDocument
    {
        const ReportDocument *document = nullptr;
        const PdfRenderer *settings = nullptr;
        QString fileName;
    };
    // Hands each document to deliver, in order, as the bytes of a standalone PDF file with
    // its own settings. Raises EReportError; an exception from deliver passes on.
    static void RenderBatch(const std::vector<BatchDocument> &batch,
                            const std::function<void(size_t index, QByteArray &&file)> &deliver);
    // Lays the document's pages out on this thread as its file would be, without making
    // one: the thread's fonts and pictures are then ready for the files after. Raises
    // EReportError.
    static void Prepare(const ReportDocument &document, const PdfRenderer &settings);
    // Whether documents recorded with both settings are written alike.
    bool LaysOutLike(const PdfRenderer &other) const;
};
