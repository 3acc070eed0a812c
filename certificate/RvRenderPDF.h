#pragma once
// Writes a recorded document as a PDF file, drawn by the one page renderer, with the six
// document-information fields.

#include "certificate/RecordedDocument.h"

#include <QString>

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
};
