/*
 * Builds the certificate's report tree from the element table, turning the design's millimetres
 * and point sizes into the inches the components are laid out in. Make sets up one page, then adds
 * the background, the texts in page order and last the QR code, handing each component over to the
 * page. Positions count from the band origin, so a change of the region offset moves the texts on
 * the sheet but not the background.
 */
#include "certificate/UrkundeReport.h"

#include "certificate/ReportComponents.h"
#include "store/ElementTable.h"

namespace UrkundeReport {

namespace {

constexpr double MmPerInch = 25.4;

PrintJustify justify(ElementTable::Align align)
{
    switch (align) {
    case ElementTable::Align::Left: return PrintJustify::pjLeft;
    case ElementTable::Align::Center: return PrintJustify::pjCenter;
    case ElementTable::Align::Right: return PrintJustify::pjRight;
    }
    // Reached only by a value outside the three cases; such a text is set left.
    return PrintJustify::pjLeft;
}

}   // namespace

// A point is 1/72 inch: 20 pt gives 20 * 1.15 / 72 = 0.319 inch, about 8.1 mm.
double TextHeightInches(int fontSizePt)
{
    // Ascent plus descent of Arial / Liberation Sans and Courier New, about 1.15 em.
    return fontSizePt * 1.15 / 72.0;
}

std::unique_ptr<RaveReport> Make()
{
    auto report = std::make_unique<RaveReport>(ReportName);
    RavePage *page = report->AddPage(PageName);
    page->PaperWidth = 210.0 / MmPerInch;
    page->PaperHeight = 297.0 / MmPerInch;
    page->BandLeft = RegionLeftMm / MmPerInch;
    page->BandTop = RegionTopMm / MmPerInch;

    // The background covers the whole sheet from its corner.
    auto background = std::make_unique<RaveBitmap>(BackgroundName);
    // Cancels the band offset: -6 mm from a band that starts at 6 mm is the sheet's edge.
    background->Left = -RegionLeftMm / MmPerInch;
    background->Top = -RegionTopMm / MmPerInch;
    background->Width = 210.0 / MmPerInch;
    background->Height = 297.0 / MmPerInch;
    page->Add(std::move(background));

    // In the order in which the page holds them (the background came first).
    for (const ElementIndex index : ElementTable::InOrder<&ElementTable::Element::pageOrder>()) {
        const ElementTable::Element &d = ElementTable::Elements[size_t(index)];
        const QString name = QString::fromLatin1(d.name);
        const QString field = QStringLiteral("Param.") + QString::fromLatin1(d.parameter);
        std::unique_ptr<RaveText> text;
        if (d.memo)
            text = std::make_unique<RaveDataMemo>(name, field);
        else
            text = std::make_unique<RaveDataText>(name, field);
        text->FontName = QString::fromLatin1(d.designFont);
        text->FontSize = d.designSize;
        text->Bold = d.designBold;
        text->FontJustify = justify(d.designAlign);
        text->FontColor = d.designColour;
        // The template's PosY is the top plus 8 mm.
        text->Left = d.designX / MmPerInch;
        text->Top = (d.designY - 8.0) / MmPerInch;
        text->Width = d.designWidth / MmPerInch;
        // A memo wraps over several lines and gets a fixed height; a data text needs one line.
        text->Height = d.memo ? MemoHeightInches : TextHeightInches(d.designSize);
        page->Add(std::move(text));
    }
    page->Add(std::make_unique<RaveQrCode>(QrCodeName, QStringLiteral("Param.") + QrCodeParameter));
    return report;
}

}   // namespace UrkundeReport
