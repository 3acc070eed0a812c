// The report page's model: lookup of reports, pages and components, the layout a page
// records for the sheet, the printer name rule, colours and pictures.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"
#include "certificate/ReportSystem.h"
#include "store/Errors.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A report like the certificate: one page with a background and a few data components.
struct SmallReport
{
    RaveReport report {QStringLiteral("RpUrkundeA4")};
    // The report owns the page, so this pointer holds only while report lives; a copied
    // SmallReport would still point into the page of the first one.
    RavePage *page = nullptr;

    SmallReport()
    {
        page = report.AddPage(QStringLiteral("Page1"));
        // Centimetres divided by 2.54 give inches: 0.6 cm is about 0.236 in and 0.5 cm about 0.197
        // in. RecordsSheetPositionsInPageOrder expects these offsets to be added to a component's
        // own position.
        page->BandLeft = 0.6 / 2.54;
        page->BandTop = 0.5 / 2.54;
        // The order of the three Add calls fixes the indices in the recorded layout: bitmap 0,
        // DSp1 1, DMResults 2. The cast is sound because the object just handed over is a
        // RaveBitmap.
        auto *bitmap =
            static_cast<RaveBitmap *>(page->Add(std::make_unique<RaveBitmap>(QStringLiteral("BPBackground"))));
        // The pixels stay unset: the tests on this report compare the picture by pointer and do
        // not look at its colours.
        bitmap->Picture = std::make_shared<const QImage>(QImage(20, 30, QImage::Format_RGB32));
        page->Add(std::make_unique<RaveDataText>(QStringLiteral("DSp1"), QStringLiteral("Param.DSp1")));
        page->Add(std::make_unique<RaveDataMemo>(QStringLiteral("DMResults"), QStringLiteral("Param.DMResults")));
    }
};

// Supplies SelectPrinter with a fixed printer list, so that the result does not depend on the
// printers of the machine running the test.
class RecordingDevices : public ReportOutputDevices
{
public:
    void Preview(const ReportDocument &, ReportSystem &) override {}
    int Print(const ReportDocument &document, ReportSystem &) override { return int(document.pages.size()); }
    void Status(const QString &, ReportSystem &) override {}
    std::vector<PrinterEntry> Printers() const override
    {
        return {{QStringLiteral("Buero"), QString()}, {QStringLiteral("HP LaserJet"), QStringLiteral("LPT1:")}};
    }
};

}   // namespace

TEST(ReportLookup, PagesAndComponentsAreFoundWithoutRegardToCase)
{
    SmallReport r;
    EXPECT_EQ(r.report.FindPage(QStringLiteral("page1")), r.page);
    EXPECT_EQ(r.report.FindPage(QStringLiteral("Page2")), nullptr);
    EXPECT_EQ(r.page->FindComponent(QStringLiteral("dsp1"))->Name(), QStringLiteral("DSp1"));
    EXPECT_EQ(r.page->FindComponent(QStringLiteral("DSp9")), nullptr);
    // The cast gives null for a missing component as well as for one of another type, so this line
    // checks both the name and the type. For DSp1 below, null can only mean another type, as the
    // name was found above.
    EXPECT_NE(dynamic_cast<RaveDataMemo *>(r.page->FindComponent(QStringLiteral("DMRESULTS"))), nullptr);
    EXPECT_EQ(dynamic_cast<RaveDataMemo *>(r.page->FindComponent(QStringLiteral("DSp1"))), nullptr);
}

TEST(ReportLayout, RecordsSheetPositionsInPageOrder)
{
    SmallReport r;
    auto *text = static_cast<RaveDataText *>(r.page->FindComponent(QStringLiteral("DSp1")));
    text->Left = 1.0;
    text->Top = 2.0;
    text->Width = 3.0;
    text->FontName = QStringLiteral("Courier New");
    text->FontSize = 14;
    text->Bold = true;
    text->FontJustify = PrintJustify::pjCenter;
    // Layout() is called after the fields are set, because the items carry the values the
    // components have at this moment.
    const RecordedLayout layout = r.page->Layout();
    // ASSERT rather than EXPECT, since the lines below index the items and would read past the end
    // of a shorter list.
    ASSERT_EQ(layout.items.size(), 3u);
    EXPECT_EQ(layout.items[0].kind, RecordedItem::Bitmap);
    EXPECT_EQ(layout.items[2].kind, RecordedItem::Memo);
    const RecordedItem &item = layout.items[1];
    EXPECT_DOUBLE_EQ(item.left, 0.6 / 2.54 + 1.0);   // band origin + component position
    EXPECT_DOUBLE_EQ(item.top, 0.5 / 2.54 + 2.0);
    EXPECT_DOUBLE_EQ(item.width, 3.0);
    // The component was created with "Param.DSp1", but the item carries the bare name without the
    // prefix.
    EXPECT_EQ(item.parameter, QStringLiteral("DSp1"));
    EXPECT_EQ(item.fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(item.fontSize, 14);
    EXPECT_TRUE(item.bold);
    EXPECT_EQ(item.justify, PrintJustify::pjCenter);
    // The picture itself is shared by every layout of the page.
    EXPECT_EQ(layout.items[0].picture, r.page->Layout().items[0].picture);
}

TEST(ReportPrinter, NameRuleWithAndWithoutPort)
{
    // The position in this list is the expected result in the cases below, with -1 for no match;
    // adding an entry in front shifts these numbers.
    const std::vector<PrinterEntry> printers = {
        {QStringLiteral("Buero"), QString()},
        {QStringLiteral("HP LaserJet"), QStringLiteral("LPT1:")},
        {QStringLiteral("Lorbeerblatt_PDF"), QString()},
    };
    struct Case
    {
        const char *name;
        int expected;
    };
    // "LaserJet on LPT1" is part of "HP LaserJet on LPT1:", hence 1. "HP LaserJet on LPT2:" is
    // not, and its printer has a port on record, hence -1. Lorbeerblatt_PDF has none, so its
    // device name is enough.
    const Case cases[] = {
        {"Buero", 0},
        {"buero", -1},   // a plain name must equal a device name
        {"Buer", -1},
        {"HP LaserJet on LPT1:", 1},
        {"hp laserjet ON lpt1:", 1},   // with " on " without regard to case
        {"LaserJet on LPT1", 1},       // looked for within "device on port"
        {"HP LaserJet on LPT2:", -1},
        {"lorbeerblatt_pdf on cups-pdf:/", 2},   // unknown port: the device part decides
        {"Andere on LPT1:", -1},
        {"", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReportSystem::MatchPrinter(QString::fromUtf8(c.name), printers), c.expected) << c.name;

    ReportSystem system;
    RecordingDevices devices;
    // The system is given the address, so devices must live as long as printers are being
    // selected.
    system.SetOutputDevices(&devices);
    // The later check that a failed selection keeps the old printer means something only if this
    // one succeeded.
    ASSERT_TRUE(system.SelectPrinter(QStringLiteral("Buero")));
    EXPECT_FALSE(system.SelectPrinter(QStringLiteral("Fehlt")));
    EXPECT_EQ(system.PrinterName(), QStringLiteral("Buero"));   // keeps its printer
    EXPECT_TRUE(system.SelectPrinter(QStringLiteral("hp laserjet on lpt1:")));
    // The name kept is the device's own spelling without the port, not the text that was asked
    // for.
    EXPECT_EQ(system.PrinterName(), QStringLiteral("HP LaserJet"));
}

TEST(ReportComponents, WindowsColoursAndJpegPictures)
{
    EXPECT_EQ(ColorFromWindows(0), QColor(0, 0, 0));
    EXPECT_EQ(ColorFromWindows(0x000080), QColor(128, 0, 0));   // red in the lowest byte
    EXPECT_EQ(ColorFromWindows(0x800000), QColor(0, 0, 128));   // navy
    // Three different bytes reveal any swap of channels: 0x40 is the lowest and becomes red, 0x80
    // green, 0xFF blue.
    EXPECT_EQ(ColorFromWindows(0x00FF8040), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(ColorFromWindows(16777215), QColor(255, 255, 255));

    QTemporaryDir dir;
    // A JPEG whatever its name.
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString jpegAsPng = dir.filePath(QStringLiteral("bild.png"));
    // The explicit format overrides the .png suffix, so the file really holds JPEG data under a
    // misleading name.
    QImageWriter(jpegAsPng, "jpeg").write(red);
    RaveBitmap bitmap(QStringLiteral("BPBackground"));
    bitmap.LoadJpegFromFile(jpegAsPng);
    ASSERT_TRUE(bitmap.Picture);
    EXPECT_EQ(bitmap.Picture->size(), QSize(8, 4));

    // A PNG named .jpg is no JPEG: the error names the file, the old picture stays.
    const QString pngAsJpeg = dir.filePath(QStringLiteral("kaputt.jpg"));
    red.save(pngAsJpeg, "png");
    // Holding a second reference keeps the old image alive, so an equal pointer afterwards cannot
    // be a new image at a reused address.
    const auto before = bitmap.Picture;
    try {
        bitmap.LoadJpegFromFile(pngAsJpeg);
        // Reached only if nothing was thrown; without it the test would pass silently when the
        // load succeeds.
        ADD_FAILURE() << "no error";
    } catch (const EReportError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("kaputt.jpg"))) << error.what();
    }
    EXPECT_EQ(bitmap.Picture, before);
    EXPECT_THROW(bitmap.LoadJpegFromFile(dir.filePath(QStringLiteral("fehlt.jpg"))), EReportError);
}
