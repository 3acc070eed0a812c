#include "certificate/UrkundeReport.h"

#include "certificate/ReportComponents.h"

namespace UrkundeReport {

namespace {

constexpr double MmPerInch = 25.4;

struct TextDesign
{
    const char *name;
    const char *parameter;
    bool memo;
    const char *fontName;
    int fontSize;
    bool bold;
    TPrintJustify justify;
    int colour;
    // Design position and width in millimetres, in the template's terms (left from the
    // sheet's left edge before the region offset, top as the template's PosY).
    double x, y, width;
};

// In the order in which the page holds them (the background comes first).
const TextDesign Designs[] = {
    {"DSp1", "DSp1", false, "Arial", 22, true, TPrintJustify::pjCenter, 0, 0, 168, 210},
    {"DTEvent", "PDTEvent", false, "Arial", 20, true, TPrintJustify::pjCenter, Navy, 0, 108, 210},
    {"DTSubEvent", "PDTSubEvent", false, "Arial", 14, true, TPrintJustify::pjCenter, Navy, 0, 128, 210},
    {"DSp0", "DSp0", false, "Arial", 14, false, TPrintJustify::pjCenter, 0, 0, 156, 210},
    {"DSp2", "DSp2", false, "Arial", 14, false, TPrintJustify::pjCenter, 0, 60, 200, 210},
    {"DSp3", "DSp3", false, "Arial", 20, false, TPrintJustify::pjCenter, 0, 60, 178, 50},
    {"DMResults", "DMResults", true, "Courier New", 11, true, TPrintJustify::pjLeft, 0, 120, 181, 80},
    {"DTFooterL", "DTFooterL", false, "Arial", 12, false, TPrintJustify::pjLeft, 0, 10, 287, 90},
    {"DTFooterR", "DTFooterR", false, "Arial", 12, false, TPrintJustify::pjRight, 0, 135, 282, 65},
    {"DTUrkunde", "DTUrkunde", false, "Arial", 72, true, TPrintJustify::pjCenter, Navy, 0, 60, 210},
};

}   // namespace

double TextHeightInches(int fontSizePt)
{
    // Ascent plus descent of Arial / Liberation Sans and Courier New, about 1.15 em.
    return fontSizePt * 1.15 / 72.0;
}

std::unique_ptr<TRaveReport> Make()
{
    auto report = std::make_unique<TRaveReport>(ReportName);
    TRavePage *page = report->AddPage(PageName);
    page->PaperWidth = 210.0 / MmPerInch;
    page->PaperHeight = 297.0 / MmPerInch;
    page->BandLeft = RegionLeftMm / MmPerInch;
    page->BandTop = RegionTopMm / MmPerInch;

    // The background covers the whole sheet from its corner.
    auto background = std::make_unique<TRaveBitmap>(BackgroundName);
    background->Left = -RegionLeftMm / MmPerInch;
    background->Top = -RegionTopMm / MmPerInch;
    background->Width = 210.0 / MmPerInch;
    background->Height = 297.0 / MmPerInch;
    page->Add(std::move(background));

    for (const TextDesign &d : Designs) {
        const QString name = QString::fromLatin1(d.name);
        const QString field = QStringLiteral("Param.") + QString::fromLatin1(d.parameter);
        std::unique_ptr<TRaveText> text;
        if (d.memo)
            text = std::make_unique<TRaveDataMemo>(name, field);
        else
            text = std::make_unique<TRaveDataText>(name, field);
        text->FontName = QString::fromLatin1(d.fontName);
        text->FontSize = d.fontSize;
        text->Bold = d.bold;
        text->FontJustify = d.justify;
        text->FontColor = d.colour;
        text->Left = d.x / MmPerInch;
        text->Top = (d.y - 8.0) / MmPerInch;
        text->Width = d.width / MmPerInch;
        text->Height = d.memo ? MemoHeightInches : TextHeightInches(d.fontSize);
        page->Add(std::move(text));
    }
    return report;
}

}   // namespace UrkundeReport
