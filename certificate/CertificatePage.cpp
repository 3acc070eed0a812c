#include "certificate/CertificatePage.h"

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
    if (ElementTable::Elements[size_t(element)].title)
        return Placeholders::FillTitle(contents);
    return Placeholders::FillPlaceholders(contents, [&row](const QString &column) { return row.value(column); });
}

RecordedPage certificatePage(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit)
{
    RecordedPage page;
    page.layout = certificate.layout;
    page.texts.reserve(int(certificate.itemElement.size()));
    for (const int element : certificate.itemElement)
        page.texts.append(certificateText(certificate, element, row, fit));
    // The page is this athlete's (the preview finds it by number and name).
    if (!fit.fieldNames && row.columns)
        page.subject = {row.value(QStringLiteral("AthleteID")), row.value(QStringLiteral("Name")),
                        row.value(QStringLiteral("Vorname"))};
    return page;
}
