// The report engine's model: lookup of reports, pages and components, the order in which a
// run raises its events and records pages, the destinations, and the printer name rule.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"
#include "certificate/RvProject.h"
#include "certificate/RvRenderPDF.h"
#include "certificate/RvSystem.h"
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
    TRvProject project;
    TRvSystem system;
    TRvCustomConnection connection;
    RavePage *page = nullptr;

    SmallReport()
    {
        auto report = std::make_unique<RaveReport>(QStringLiteral("RpUrkundeA4"));
        page = report->AddPage(QStringLiteral("Page1"));
        page->BandLeft = 0.6 / 2.54;
        page->BandTop = 0.5 / 2.54;
        auto *bitmap =
            static_cast<TRaveBitmap *>(page->Add(std::make_unique<TRaveBitmap>(QStringLiteral("BPBackground"))));
        bitmap->Picture = std::make_shared<const QImage>(QImage(20, 30, QImage::Format_RGB32));
        page->Add(std::make_unique<TRaveDataText>(QStringLiteral("DSp1"), QStringLiteral("Param.DSp1")));
        page->Add(std::make_unique<TRaveDataMemo>(QStringLiteral("DMResults"), QStringLiteral("Param.DMResults")));
        project.AddReport(std::move(report));
        project.Engine = &system;
        project.Connection = &connection;
        system.DefaultDest = TReportDest::rdFile;   // no devices: nothing is shown
        system.DeferredFileOutput = [](ReportDocument &&, const QString &, const TRvRenderPDF &) {};
        EXPECT_TRUE(project.SelectReport(QStringLiteral("RpUrkundeA4")));
    }
};

class RecordingDevices : public ReportOutputDevices
{
public:
    std::vector<QString> calls;
    std::vector<QString> statusTexts;
    size_t previewPages = 0;
    void Preview(const ReportDocument &document, TRvSystem &) override
    {
        calls.push_back(QStringLiteral("preview"));
        previewPages = document.pages.size();
    }
    void Print(const ReportDocument &document, TRvSystem &) override
    {
        calls.push_back(QStringLiteral("print %1").arg(document.pages.size()));
    }
    void Status(const QString &text, TRvSystem &) override { statusTexts.push_back(text); }
    std::vector<PrinterEntry> Printers() const override
    {
        return {{QStringLiteral("Buero"), QString()}, {QStringLiteral("HP LaserJet"), QStringLiteral("LPT1:")}};
    }
};

}   // namespace

TEST(ReportLookup, ReportsPagesAndComponentsAreFoundWithoutRegardToCase)
{
    SmallReport r;
    EXPECT_FALSE(r.project.SelectReport(QStringLiteral("RpAndere")));
    EXPECT_EQ(r.project.SelectedReport()->Name(), QStringLiteral("RpUrkundeA4"));   // unchanged
    EXPECT_TRUE(r.project.SelectReport(QStringLiteral("rpurkundea4")));

    RavePage *page = r.project.FindPage(QStringLiteral("RPURKUNDEA4.page1"));
    ASSERT_EQ(page, r.page);
    EXPECT_EQ(r.project.FindPage(QStringLiteral("RpUrkundeA4.Page2")), nullptr);
    EXPECT_EQ(r.project.FindPage(QStringLiteral("Page1")), nullptr);

    EXPECT_EQ(r.project.FindRaveComponent(QStringLiteral("dsp1"), page)->Name(), QStringLiteral("DSp1"));
    EXPECT_EQ(r.project.FindRaveComponent(QStringLiteral("rpurkundea4.page1.DMRESULTS"))->Name(),
              QStringLiteral("DMResults"));
    EXPECT_EQ(r.project.FindRaveComponent(QStringLiteral("DSp9"), page), nullptr);
    EXPECT_EQ(r.project.FindRaveComponent(QStringLiteral("RpUrkundeA4.Page1")), nullptr);   // a page, not a component
    EXPECT_NE(dynamic_cast<TRaveDataMemo *>(r.project.FindRaveComponent(QStringLiteral("DMResults"), page)), nullptr);
    EXPECT_EQ(dynamic_cast<TRaveDataMemo *>(r.project.FindRaveComponent(QStringLiteral("DSp1"), page)), nullptr);
}

TEST(ReportRun, RaisesEventsInOrderAndRecordsOnePagePerRow)
{
    SmallReport r;
    std::vector<QString> events;
    const QStringList athletes = {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cem")};
    int cursor = 0;
    r.connection.DataRows = 7;   // reset by the run to 1 row, index 0
    r.connection.DataIndex = 5;
    r.system.OnBeforePrint = [&] {
        events.push_back(QStringLiteral("before"));
        cursor = 0;
    };
    r.connection.OnGetRow = [&] {
        events.push_back(QStringLiteral("row %1/%2").arg(r.connection.DataIndex).arg(r.connection.DataRows));
        r.connection.DataRows = int(athletes.size());
        r.project.SetParam(QStringLiteral("DSp1"), athletes[cursor]);
        r.project.SetParam(QStringLiteral("DMResults"), QStringLiteral("Platz %1").arg(cursor + 1));
    };
    r.connection.OnNext = [&] {
        events.push_back(QStringLiteral("next"));
        ++cursor;
        // The handler fills the parameters for the next row before the engine asks for it.
        if (cursor < athletes.size())
            r.project.SetParam(QStringLiteral("DSp1"), QStringLiteral("overwritten"));
        r.connection.DoNext();
    };
    QString deferredName;
    QString deferredAuthor;
    size_t deferredPages = 0;
    TRvRenderPDF renderer;
    renderer.Author = QStringLiteral("Zeitnahme");
    r.system.RenderObject = &renderer;
    r.system.OutputFileName = QStringLiteral("/tmp/x.pdf");
    r.system.DeferredFileOutput = [&](ReportDocument &&doc, const QString &name, const TRvRenderPDF &info) {
        events.push_back(QStringLiteral("output"));
        deferredName = name;
        deferredAuthor = info.Author;
        deferredPages = doc.pages.size();
    };

    r.project.Execute();

    const std::vector<QString> expected = {
        QStringLiteral("before"), QStringLiteral("row 0/1"), QStringLiteral("next"), QStringLiteral("row 1/3"),
        QStringLiteral("next"),   QStringLiteral("row 2/3"), QStringLiteral("next"), QStringLiteral("output")};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(deferredName, QStringLiteral("/tmp/x.pdf"));
    EXPECT_EQ(deferredAuthor, QStringLiteral("Zeitnahme"));
    EXPECT_EQ(deferredPages, 3u);

    const ReportDocument &doc = r.project.LastDocument();
    ASSERT_EQ(doc.pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Items in page order: background (no text), DSp1, DMResults.
        EXPECT_EQ(doc.pages[size_t(i)].texts,
                  QStringList({QString(), athletes[i], QStringLiteral("Platz %1").arg(i + 1)}));
    }
    // One layout for the whole run: the picture is held once, not once per page.
    EXPECT_EQ(doc.pages[0].layout, doc.pages[2].layout);
    EXPECT_EQ(doc.pages[0].layout->items[0].kind, RecordedItem::Bitmap);
    EXPECT_EQ(doc.pages[0].layout->items[2].kind, RecordedItem::Memo);
}

TEST(ReportRun, RecordsSheetPositionsAndANewLayoutWhenTheDesignChanges)
{
    SmallReport r;
    auto *text = static_cast<TRaveDataText *>(r.project.FindRaveComponent(QStringLiteral("DSp1"), r.page));
    text->Left = 1.0;
    text->Top = 2.0;
    text->Width = 3.0;
    text->FontName = QStringLiteral("Courier New");
    text->FontSize = 14;
    text->Bold = true;
    text->FontJustify = TPrintJustify::pjCenter;
    r.connection.OnGetRow = [&] { r.connection.DataRows = 3; };
    r.connection.OnNext = [&] {
        if (r.connection.DataIndex == 1)
            text->Left = 1.5;   // moved after the second page
        r.connection.DoNext();
    };
    r.project.Execute();
    const ReportDocument &doc = r.project.LastDocument();
    ASSERT_EQ(doc.pages.size(), 3u);
    const RecordedItem &item = doc.pages[0].layout->items[1];
    EXPECT_DOUBLE_EQ(item.left, 0.6 / 2.54 + 1.0);   // band origin + component position
    EXPECT_DOUBLE_EQ(item.top, 0.5 / 2.54 + 2.0);
    EXPECT_DOUBLE_EQ(item.width, 3.0);
    EXPECT_EQ(item.parameter, QStringLiteral("DSp1"));
    EXPECT_EQ(item.fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(item.fontSize, 14);
    EXPECT_TRUE(item.bold);
    EXPECT_EQ(item.justify, TPrintJustify::pjCenter);
    EXPECT_EQ(doc.pages[0].layout, doc.pages[1].layout);
    ASSERT_NE(doc.pages[1].layout, doc.pages[2].layout);
    EXPECT_DOUBLE_EQ(doc.pages[2].layout->items[1].left, 0.6 / 2.54 + 1.5);
    // The picture itself is shared by both layouts.
    EXPECT_EQ(doc.pages[0].layout->items[0].picture, doc.pages[2].layout->items[0].picture);
}

TEST(ReportRun, EndsWhenNoHandlerAdvancesTheConnection)
{
    // Without an OnNext handler, and with one that does not act on this run, the
    // connection's own advance ends the run instead of looping for ever.
    for (bool withIdleHandler : {false, true}) {
        SmallReport r;
        int rows = 0;
        r.connection.OnGetRow = [&] {
            r.connection.DataRows = 4;
            ++rows;
        };
        if (withIdleHandler)
            r.connection.OnNext = [] {};
        r.project.Execute();
        EXPECT_EQ(rows, 4) << withIdleHandler;
        EXPECT_EQ(r.project.LastDocument().pages.size(), 4u);
    }
}

TEST(ReportRun, GoesToTheDestinationAndShowsTheStatusWhileGenerating)
{
    SmallReport r;
    RecordingDevices devices;
    r.system.SetOutputDevices(&devices);
    r.connection.OnGetRow = [&] { r.connection.DataRows = 2; };

    r.system.DefaultDest = TReportDest::rdPreview;
    r.project.Execute();
    r.system.DefaultDest = TReportDest::rdPrinter;
    r.project.Execute();
    EXPECT_EQ(devices.calls, (std::vector<QString> {QStringLiteral("preview"), QStringLiteral("print 2")}));
    EXPECT_EQ(devices.previewPages, 2u);
    ASSERT_FALSE(devices.statusTexts.empty());
    EXPECT_EQ(devices.statusTexts.front(), QStringLiteral("Erzeuge Seite 1"));
    EXPECT_TRUE(devices.statusTexts.back().isEmpty());   // hidden after the run

    devices.statusTexts.clear();
    r.system.SystemOptions = soAllowPrintFromPreview | soPreviewModal;
    r.project.Execute();
    EXPECT_TRUE(devices.statusTexts.empty());

    // Unknown report: no run.
    EXPECT_THROW(r.project.ExecuteReport(QStringLiteral("Fehlt")), EReportError);
}

TEST(ReportRun, AnErrorInAHandlerEndsTheRunAndHidesTheStatus)
{
    SmallReport r;
    RecordingDevices devices;
    r.system.SetOutputDevices(&devices);
    r.system.DefaultDest = TReportDest::rdPreview;
    r.connection.OnGetRow = [&] {
        r.connection.DataRows = 3;
        if (r.connection.DataIndex == 1)
            throw EReportError(QStringLiteral("kaputt"));
    };
    EXPECT_THROW(r.project.Execute(), EReportError);
    EXPECT_TRUE(devices.calls.empty());
    ASSERT_FALSE(devices.statusTexts.empty());
    EXPECT_TRUE(devices.statusTexts.back().isEmpty());
}

TEST(ReportFile, FileOutputWritesThePdfThroughTheRenderObject)
{
    QTemporaryDir dir;
    SmallReport r;
    r.system.DeferredFileOutput = nullptr;
    TRvRenderPDF renderer;
    r.system.RenderObject = &renderer;
    r.system.DoNativeOutput = false;
    r.system.OutputFileName = dir.filePath(QStringLiteral("Urkunde001.pdf"));
    r.project.Execute();
    QFile file(r.system.OutputFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST(ReportPrinter, NameRuleWithAndWithoutPort)
{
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
        EXPECT_EQ(TRvSystem::MatchPrinter(QString::fromUtf8(c.name), printers), c.expected) << c.name;

    TRvSystem system;
    RecordingDevices devices;
    system.SetOutputDevices(&devices);
    system.SetPrinterName(QStringLiteral("Vorher"));
    EXPECT_FALSE(system.SelectPrinter(QStringLiteral("Fehlt")));
    EXPECT_EQ(system.PrinterName(), QStringLiteral("Vorher"));   // keeps its printer
    EXPECT_TRUE(system.SelectPrinter(QStringLiteral("hp laserjet on lpt1:")));
    EXPECT_EQ(system.PrinterName(), QStringLiteral("HP LaserJet"));
}

TEST(ReportComponents, WindowsColoursAndJpegPictures)
{
    EXPECT_EQ(ColorFromWindows(0), QColor(0, 0, 0));
    EXPECT_EQ(ColorFromWindows(0x000080), QColor(128, 0, 0));   // red in the lowest byte
    EXPECT_EQ(ColorFromWindows(0x800000), QColor(0, 0, 128));   // navy
    EXPECT_EQ(ColorFromWindows(0x00FF8040), QColor(0x40, 0x80, 0xFF));
    EXPECT_EQ(ColorFromWindows(16777215), QColor(255, 255, 255));

    QTemporaryDir dir;
    // A JPEG whatever its name.
    QImage red(8, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString jpegAsPng = dir.filePath(QStringLiteral("bild.png"));
    QImageWriter(jpegAsPng, "jpeg").write(red);
    TRaveBitmap bitmap(QStringLiteral("BPBackground"));
    bitmap.LoadJpegFromFile(jpegAsPng);
    ASSERT_TRUE(bitmap.Picture);
    EXPECT_EQ(bitmap.Picture->size(), QSize(8, 4));

    // A PNG named .jpg is no JPEG: the error names the file, the old picture stays.
    const QString pngAsJpeg = dir.filePath(QStringLiteral("kaputt.jpg"));
    red.save(pngAsJpeg, "png");
    const auto before = bitmap.Picture;
    try {
        bitmap.LoadJpegFromFile(pngAsJpeg);
        ADD_FAILURE() << "no error";
    } catch (const EReportError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("kaputt.jpg"))) << error.what();
    }
    EXPECT_EQ(bitmap.Picture, before);
    EXPECT_THROW(bitmap.LoadJpegFromFile(dir.filePath(QStringLiteral("fehlt.jpg"))), EReportError);
}
