/*
 * Turns a template and one result row into a recorded page: the layout comes from the template,
 * and certificatePage adds one text per entry of itemElement, taken from certificateText or, for
 * the QR entry, certificateQrContent. With fit.fieldNames set, contents keep their placeholders
 * unfilled, and the page gets neither a vanished check nor a subject.
 */
#include "certificate/CertificatePage.h"

#include "certificate/EmptyValueRules.h"
#include "certificate/Placeholders.h"

QString certificateText(const CertificateTemplate &certificate, int element, const ResultRow &row, const PageFit &fit)
{
    if (element < 0 || element >= TextElementCount)
        return QString();
    const CertificateElement &e = certificate.elements[size_t(element)];
    if (!e.present)
        return QString();
    const QString contents = e.printedContents();
    if (fit.fieldNames)
        return contents;
    // Titles are filled without the row, so the element's rule for empty values is not applied to
    // them either.
    if (ElementTable::Elements[size_t(element)].title)
        return Placeholders::FillTitle(contents);
    return certificate.extras.Fill(
        contents, [&row](const QString &column) { return row.value(column); }, e.empty);
}

QString certificateQrContent(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit)
{
    if (!certificate.qr.Drawn())
        return QString();
    const QString content = certificate.qr.content.trimmed();
    if (fit.fieldNames)
        return content;
    // Unlike in certificateText, no element's rule for empty values is passed.
    return certificate.extras.Fill(content, [&row](const QString &column) { return row.value(column); });
}

RecordedPage certificatePage(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit,
                             bool *textVanished)
{
    RecordedPage page;
    page.layout = certificate.layout;
    page.texts.reserve(int(certificate.itemElement.size()));
    bool vanished = false;
    for (const int element : certificate.itemElement) {
        if (element == CertificateTemplate::QrItem) {
            page.texts.append(certificateQrContent(certificate, row, fit));
            continue;
        }
        // An absent element still adds an empty string, which keeps texts index for index in step
        // with itemElement.
        page.texts.append(certificateText(certificate, element, row, fit));
        // Compares the template's contents with the text just appended, so it must follow the
        // append. One hit keeps the flag true for the whole page.
        if (element >= 0 && !fit.fieldNames && row.columns)
            vanished = vanished
                || EmptyValueRules::Vanished(certificate.elements[size_t(element)].present
                                                 ? certificate.elements[size_t(element)].printedContents()
                                                 : QString(),
                                             page.texts.back());
    }
    // The pointer may be null; otherwise it is written on each call, false included.
    if (textVanished)
        *textVanished = vanished;
    // The page is this athlete's (the preview finds it by number and name).
    if (!fit.fieldNames && row.columns)
        page.subject = {row.value(QStringLiteral("AthleteID")), row.value(QStringLiteral("Name")),
                        row.value(QStringLiteral("Vorname"))};
    return page;
}
