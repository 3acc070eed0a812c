// The preview and the status window, as real widgets (offscreen): what the preview shows
// and offers, paging, zoom, printing from it, and that the program keeps working meanwhile.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"
#include "certificate/RvProject.h"
#include "certificate/RvSystem.h"
#include "ui/ReportDevices.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class PrintRecordingDevices : public ReportDevices
{
public:
    std::vector<size_t> printedPages;
    std::function<void()> whilePrinting;
    void Print(const ReportDocument &document, TRvSystem &) override
    {
        printedPages.push_back(document.pages.size());
        if (whilePrinting)
            whilePrinting();
    }
};

struct PreviewRun
{
    TRvProject project;
    TRvSystem system;
    TRvCustomConnection connection;
    PrintRecordingDevices devices;
    QStringList athletes = {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cem")};

    PreviewRun()
    {
        auto report = std::make_unique<TRaveReport>(QStringLiteral("RpUrkundeA4"));
        TRavePage *page = report->AddPage(QStringLiteral("Page1"));
        auto *bitmap =
            static_cast<TRaveBitmap *>(page->Add(std::make_unique<TRaveBitmap>(QStringLiteral("BPBackground"))));
        QImage green(210, 297, QImage::Format_RGB32);
        green.fill(QColor(0, 160, 0));
        bitmap->Picture = std::make_shared<const QImage>(green);
        bitmap->Width = 21 / 2.54;
        bitmap->Height = 29.7 / 2.54;
        auto *title = static_cast<TRaveText *>(
            page->Add(std::make_unique<TRaveDataText>(QStringLiteral("DSp1"), QStringLiteral("Param.DSp1"))));
        title->Top = 1.0;
        title->Width = 21 / 2.54;
        title->FontSize = 72;
        title->Bold = true;
        title->FontColor = 0x800000;   // navy
        title->FontJustify = TPrintJustify::pjCenter;
        project.AddReport(std::move(report));
        project.SelectReport(QStringLiteral("RpUrkundeA4"));
        project.Engine = &system;
        project.Connection = &connection;
        system.SetOutputDevices(&devices);
        connection.OnGetRow = [this] {
            connection.DataRows = int(athletes.size());
            project.SetParam(QStringLiteral("DSp1"), athletes[connection.DataIndex]);
        };
    }
    ~PreviewRun() { ReportPreview::shownHook = nullptr; }
};

bool hasNavyPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 90 && c.red() < 40 && c.green() < 40)
                return true;
        }
    return false;
}

}   // namespace

TEST(ReportPreview, ShowsTheRecordedPagesAndPagesThroughThem)
{
    PreviewRun run;
    bool hookCalled = false;
    ReportPreview::shownHook = [&](QDialog &dialog) {
        hookCalled = true;
        auto &preview = static_cast<ReportPreview &>(dialog);
        EXPECT_EQ(preview.windowTitle(), QStringLiteral("Lorbeerblatt"));
        EXPECT_TRUE(preview.isModal());
        EXPECT_TRUE(preview.windowState() & Qt::WindowMaximized);
        EXPECT_DOUBLE_EQ(preview.Zoom(), 0.82);
        EXPECT_EQ(preview.PageCount(), 3);
        EXPECT_EQ(preview.CurrentPage(), 1);
        // The status window is gone while the preview is up.
        ASSERT_NE(run.devices.StatusWindow(), nullptr);
        EXPECT_FALSE(run.devices.StatusWindow()->isVisible());
        // The first page is drawn: green background, navy title.
        const QImage shot = preview.grab().toImage();
        EXPECT_TRUE(hasNavyPixels(shot));

        preview.ShowPage(3);
        EXPECT_EQ(preview.CurrentPage(), 3);
        preview.ShowPage(7);   // beyond the last page: stays on the last
        EXPECT_EQ(preview.CurrentPage(), 3);
        preview.ShowPage(0);
        EXPECT_EQ(preview.CurrentPage(), 1);
        preview.SetZoom(2.0);
        EXPECT_NEAR(preview.PixelsPerInch(), 2.0 * preview.logicalDpiX(), 1e-9);
        preview.ZoomToFit();
        EXPECT_LT(preview.Zoom(), 2.0);

        ASSERT_NE(preview.PrintButton(), nullptr);
        preview.PrintButton()->click();   // prints all pages through the printer path
        dialog.accept();
    };
    run.system.DefaultDest = TReportDest::rdPreview;
    run.project.Execute();   // returns once the preview is closed
    EXPECT_TRUE(hookCalled);
    EXPECT_EQ(run.devices.printedPages, std::vector<size_t> {3});
}

TEST(ReportPreview, ClicksOnPrintWhilePrintingAreIgnored)
{
    PreviewRun run;
    ReportPreview *shown = nullptr;
    bool disabledWhilePrinting = false;
    run.devices.whilePrinting = [&] {
        // Printing keeps the event loop running: the user clicks again meanwhile.
        disabledWhilePrinting = !shown->PrintButton()->isEnabled() && shown->Printing();
        shown->PrintButton()->click();
        shown->PrintAll();
    };
    ReportPreview::shownHook = [&](QDialog &dialog) {
        shown = &static_cast<ReportPreview &>(dialog);
        ASSERT_NE(shown->PrintButton(), nullptr);
        shown->PrintButton()->click();
        EXPECT_TRUE(shown->PrintButton()->isEnabled());   // usable again afterwards
        shown->PrintButton()->click();
        dialog.accept();
    };
    run.project.Execute();
    EXPECT_TRUE(disabledWhilePrinting);
    EXPECT_EQ(run.devices.printedPages, (std::vector<size_t> {3, 3}));
}

TEST(ReportPreview, OffersPrintingOnlyWhenAllowedAndIsModalOnlyWhenAsked)
{
    for (const TSystemOptions options : {TSystemOptions(soShowStatus | soPreviewModal), TSystemOptions(soShowStatus)}) {
        PreviewRun run;
        bool hookCalled = false;
        ReportPreview::shownHook = [&](QDialog &dialog) {
            hookCalled = true;
            EXPECT_EQ(static_cast<ReportPreview &>(dialog).PrintButton(), nullptr);
            EXPECT_EQ(dialog.windowModality(), options & soPreviewModal ? Qt::ApplicationModal : Qt::NonModal);
            dialog.reject();
        };
        run.system.SystemOptions = options;
        run.project.Execute();   // returns once the preview is closed, modal or not
        EXPECT_TRUE(hookCalled) << options;
        EXPECT_TRUE(run.devices.printedPages.empty());
    }
}

TEST(ReportPreview, AbbrechenOrEscInTheStatusWindowAskForTheStopUntilReset)
{
    ReportStatusWindow window;
    window.SetStatus(QStringLiteral("Lorbeerblatt Status"), QStringLiteral("Erzeuge Seite 1"));
    EXPECT_FALSE(window.CancelRequested());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.CancelRequested());
    EXPECT_TRUE(window.isVisible()) << "Esc must not hide the window while the run goes on";
    EXPECT_FALSE(window.CancelButton()->isEnabled());
    window.ResetCancel();
    EXPECT_FALSE(window.CancelRequested());
    ASSERT_TRUE(window.CancelButton()->isEnabled());
    window.CancelButton()->click();
    EXPECT_TRUE(window.CancelRequested());
}

TEST(ReportPreview, StatusWindowAndEventsRunWhileTheReportRuns)
{
    PreviewRun run;
    QString statusTitle, statusText;
    run.connection.OnGetRow = [&] {
        run.connection.DataRows = 3;
        if (run.connection.DataIndex == 1 && run.devices.StatusWindow()) {
            statusTitle = run.devices.StatusWindow()->windowTitle();
            statusText = run.devices.StatusWindow()->StatusText();
        }
    };
    // Posted before the run: handled during the run or while the preview waits.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    bool timerRanBeforeClose = false;
    ReportPreview::shownHook = [&](QDialog &dialog) {
        timerRanBeforeClose = timerRan;
        dialog.accept();
    };
    run.project.Execute();
    EXPECT_EQ(statusTitle, QStringLiteral("Lorbeerblatt Status"));
    EXPECT_EQ(statusText, QStringLiteral("Erzeuge Seite 1"));
    EXPECT_TRUE(timerRanBeforeClose);
    EXPECT_FALSE(run.devices.StatusWindow()->isVisible());
}
