#pragma once
// Writes recorded documents as PDF files, drawn by the one page renderer, with the six
// document-information fields: one document to a file, or a batch of documents laid out
// together and split into a file each.

#include "certificate/RecordedDocument.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

class TRvRenderPDF
{
public:
    QString Title, Author = QStringLiteral("TAKTOR"), Subject = QStringLiteral("Ehrenblatt"),
                   KeyWords = QStringLiteral("Urkunde"), Creator, Producer;
    bool Compressed = true;
    bool EmbedFonts = true;
    int ImageQuality = 90;
    int MetafileDPI = 300;

    // Writes the document as a PDF file: written to a temporary file beside fileName and
    // renamed over it when complete, with all six information fields. Raises EReportError.
    void Render(const ReportDocument &document, const QString &fileName) const;

    // One document of a batch: its pages, the settings it was recorded with (their six
    // information fields go into its file) and the name of its file, for messages.
    struct BatchDocument
    {
        const ReportDocument *document = nullptr;
        const TRvRenderPDF *settings = nullptr;
        QString fileName;
    };
    // Lays the documents out in one go, with the settings of the first, and hands each to
    // deliver, in order, as the bytes of a standalone PDF file. The PDF engine embeds the
    // fonts (a subset: the characters the batch uses) and the pictures once per batch, each
    // file carries its copy. Raises EReportError; an exception from deliver passes on.
    static void RenderBatch(const std::vector<BatchDocument> &batch,
                            const std::function<void(size_t index, QByteArray &&file)> &deliver);
    // Whether documents recorded with both settings look alike and may share a batch.
    bool LaysOutLike(const TRvRenderPDF &other) const;
};
