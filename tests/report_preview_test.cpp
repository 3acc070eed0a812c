// The preview and the status window, as real widgets (offscreen): what the preview shows
// and offers, paging, zoom, the search for an athlete's page, printing all pages, the current
// page or a range from it, and that the program keeps working meanwhile.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"
#include "certificate/ReportSystem.h"
#include "tests/support/RecordedPages.h"
#include "ui/ReportDevices.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Qt's own test library delivers key presses through this function, so the shortcut map
// sees them first, as with keys typed on a real keyboard.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace {

// PrintOn notes what it is handed and touches no printer, while Preview comes unchanged from
// ReportDevices, so the tests drive the real preview window. A PrintOn call adds one entry to both
// vectors, which stay parallel: one entry per print run.
class PrintRecordingDevices : public ReportDevices
{
public:
    std::vector<size_t> printedPages;
    std::vector<QStringList> printedTexts;   // the first text of each page
    // Runs inside PrintOn, while the preview is still in the middle of printing, so a test can act
    // at that moment. May stay empty.
    std::function<void()> whilePrinting;
    int PrintOn(QPrinter &, const ReportDocument &document, ReportSystem &) override
    {
        printedPages.push_back(document.pages.size());
        QStringList texts;
        for (const RecordedPage &page : document.pages)
            texts << page.texts.value(1);
        printedTexts.push_back(texts);
        // The run is recorded before the callback, so a nested print that got through would add an
        // entry of its own and show up in the counts. Calling an empty std::function would throw,
        // hence the check.
        if (whilePrinting)
            whilePrinting();
        return int(document.pages.size());
    }
};

// One preview session with its own report, system and recording devices. The two hooks are static
// members of ReportPreview and outlive a run: the constructor installs a print dialog hook, the
// destructor clears both. A test that wants another print dialog hook has to set it after
// constructing the run.
struct PreviewRun
{
    RaveReport report {QStringLiteral("RpUrkundeA4")};
    RavePage *page = nullptr;
    ReportSystem system;
    PrintRecordingDevices devices;
    // Runs parallel to subjects by index: these are the printed titles, subjects tell the search
    // whom a page is for. Start number 7 stands on pages 1 and 3, so a repeated search has
    // something to step through.
    QStringList athletes = {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cem")};
    // Whom each page is for: start number, name, first name.
    std::vector<PageSubject> subjects = {{QStringLiteral("7"), QStringLiteral("Berg"), QStringLiteral("Anna")},
                                         {QStringLiteral("12"), QStringLiteral("Kurz"), QStringLiteral("Ben")},
                                         {QStringLiteral("7"), QStringLiteral("Berg"), QStringLiteral("Cem")}};

    PreviewRun()
    {
        page = report.AddPage(QStringLiteral("Page1"));
        auto *bitmap =
            static_cast<RaveBitmap *>(page->Add(std::make_unique<RaveBitmap>(QStringLiteral("BPBackground"))));
        // One pixel per millimetre of A4. The size on the page comes from Width and Height, in
        // inches: 21 / 2.54 is about 8.27, 29.7 / 2.54 about 11.69.
        QImage green(210, 297, QImage::Format_RGB32);
        green.fill(QColor(0, 160, 0));
        bitmap->Picture = std::make_shared<const QImage>(green);
        bitmap->Width = 21 / 2.54;
        bitmap->Height = 29.7 / 2.54;
        auto *title = static_cast<RaveText *>(
            page->Add(std::make_unique<RaveDataText>(QStringLiteral("DSp1"), QStringLiteral("Param.DSp1"))));
        title->Top = 1.0;
        title->Width = 21 / 2.54;
        title->FontSize = 72;
        title->Bold = true;
        // Blue sits in the high byte: 0x800000 is blue 128, green 0, red 0. Taken as
        // red-green-blue it would be a dark red, and hasNavyPixels would find nothing.
        title->FontColor = 0x800000;   // navy
        title->FontJustify = PrintJustify::pjCenter;
        system.SetOutputDevices(&devices);
        // The print dialog confirmed as it opens: all pages.
        ReportPreview::printDialogHook = [](QPrintDialog &) { return true; };
    }
    // Shows one page per athlete; returns once the preview is closed.
    void Execute() { devices.Preview(lbtest::documentOf(*page, QStringLiteral("DSp1"), athletes, subjects), system); }

    // Hooks capture locals of their test by reference; one left installed would reach into dead
    // variables when the next preview opens.
    ~PreviewRun()
    {
        ReportPreview::shownHook = nullptr;
        ReportPreview::printDialogHook = nullptr;
    }
};

// Tells whether the title was drawn. It looks at every second pixel in both directions, a quarter
// of the image, and stops at the first hit; an empty image gives false.
bool hasNavyPixels(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            // The title's navy (0, 0, 128) passes, with some room for blended glyph edges. The
            // background (0, 160, 0) fails on blue and green, white fails on red and green.
            if (c.blue() > 90 && c.red() < 40 && c.green() < 40)
                return true;
        }
    return false;
}

}   // namespace

// The checks run in shownHook, while Execute is still waiting for the window to close;
// dialog.accept() at their end lets it return. hookCalled shows that they ran at all.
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
        // The first page is drawn: green background, navy title.
        const QImage shot = preview.grab().toImage();
        EXPECT_TRUE(hasNavyPixels(shot));

        preview.ShowPage(3);
        EXPECT_EQ(preview.CurrentPage(), 3);
        preview.ShowPage(7);   // beyond the last page: stays on the last
        EXPECT_EQ(preview.CurrentPage(), 3);
        // Pages count from 1, so 0 lies before the first page and is brought to 1, just as 7 was
        // brought down to 3.
        preview.ShowPage(0);
        EXPECT_EQ(preview.CurrentPage(), 1);
        preview.SetZoom(2.0);
        // Zoom scales the logical resolution: at 96 dpi a zoom of 2.0 gives 192 pixels per inch.
        EXPECT_NEAR(preview.PixelsPerInch(), 2.0 * preview.logicalDpiX(), 1e-9);
        // The fitted factor depends on the window's size, so the test asks just that it falls
        // below the 2.0 set before.
        preview.ZoomToFit();
        EXPECT_LT(preview.Zoom(), 2.0);

        ASSERT_NE(preview.PrintButton(), nullptr);
        preview.PrintButton()->click();   // prints all pages through the printer path
        dialog.accept();
    };
    run.Execute();   // returns once the preview is closed
    EXPECT_TRUE(hookCalled);
    // Printing needs an installed printer (the test set-up's print queue).
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
        // A single entry of 3: one click makes one print run, with three pages in it.
        EXPECT_EQ(run.devices.printedPages, std::vector<size_t> {3});
    }
}

// PrintOn calls whilePrinting, which tries to print again in two ways. If these attempts were not
// turned away, PrintOn would be entered through its own callback again and again without end.
TEST(ReportPreview, ClicksOnPrintWhilePrintingAreIgnored)
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "no printer installed";
    PreviewRun run;
    ReportPreview *shown = nullptr;
    bool disabledWhilePrinting = false;
    run.devices.whilePrinting = [&] {
        // Printing keeps the event loop running: the user clicks again meanwhile.
        disabledWhilePrinting = !shown->PrintButton()->isEnabled() && shown->Printing();
        shown->PrintButton()->click();
        // click() does nothing on a disabled button, so this direct call checks that a request
        // which does not come from the button is turned away too.
        shown->PrintPages();
    };
    ReportPreview::shownHook = [&](QDialog &dialog) {
        shown = &static_cast<ReportPreview &>(dialog);
        ASSERT_NE(shown->PrintButton(), nullptr);
        shown->PrintButton()->click();
        EXPECT_TRUE(shown->PrintButton()->isEnabled());   // usable again afterwards
        shown->PrintButton()->click();
        dialog.accept();
    };
    run.Execute();
    EXPECT_TRUE(disabledWhilePrinting);
    // Two accepted clicks with three pages each; the four attempts made during the two runs left
    // no entry.
    EXPECT_EQ(run.devices.printedPages, (std::vector<size_t> {3, 3}));
}

TEST(ReportPreview, OffersPrintingOnlyWhenAllowedAndIsModalOnlyWhenAsked)
{
    // Neither set holds the option that offers printing, so the button is missing in both passes;
    // they differ in soPreviewModal alone.
    for (const ReportSystemOptions options :
         {ReportSystemOptions(soShowStatus | soPreviewModal), ReportSystemOptions(soShowStatus)}) {
        PreviewRun run;
        bool hookCalled = false;
        ReportPreview::shownHook = [&](QDialog &dialog) {
            hookCalled = true;
            EXPECT_EQ(static_cast<ReportPreview &>(dialog).PrintButton(), nullptr);
            EXPECT_EQ(dialog.windowModality(), options & soPreviewModal ? Qt::ApplicationModal : Qt::NonModal);
            dialog.reject();
        };
        run.system.SystemOptions = options;
        run.Execute();   // returns once the preview is closed, modal or not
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
    // sendEvent delivers at once, so the request can be read on the next line without an event
    // loop.
    QApplication::sendEvent(&window, &esc);
    EXPECT_TRUE(window.CancelRequested());
    EXPECT_TRUE(window.isVisible()) << "Esc must not hide the window while the run goes on";
    // ResetCancel has to enable the button again, or the click further down would do nothing.
    EXPECT_FALSE(window.CancelButton()->isEnabled());
    window.ResetCancel();
    EXPECT_FALSE(window.CancelRequested());
    ASSERT_TRUE(window.CancelButton()->isEnabled());
    window.CancelButton()->click();
    EXPECT_TRUE(window.CancelRequested());
}

TEST(ReportPreview, PrintOffersAllPagesTheCurrentPageOrARange)
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "no printer installed";
    struct Case
    {
        const char *what;
        // Changes the dialog's printer as a user's choice would; printed holds the titles expected
        // on paper.
        std::function<void(QPrinter &)> choose;
        QStringList printed;
    };
    const std::vector<Case> cases = {
        {"all pages", [](QPrinter &printer) { printer.setPrintRange(QPrinter::AllPages); }, {"Anna", "Ben", "Cem"}},
        {"the current page", [](QPrinter &printer) { printer.setPrintRange(QPrinter::CurrentPage); }, {"Ben"}},
        {"pages 2 to 3",
         [](QPrinter &printer) {
             printer.setPrintRange(QPrinter::PageRange);
             printer.setFromTo(2, 3);
         },
         {"Ben", "Cem"}},
        {"a range beyond the last page",
         [](QPrinter &printer) {
             printer.setPrintRange(QPrinter::PageRange);
             // From 3 to 9 with three pages: the end is cut to 3, so page 3 alone is printed.
             printer.setFromTo(3, 9);
         },
         {"Cem"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PreviewRun run;
        bool offered = false;
        // Replaces the hook set by the constructor. It is handed the dialog as the preview
        // prepared it, so the options and the range 1 to 3 are read before the choice is made.
        ReportPreview::printDialogHook = [&](QPrintDialog &dialog) {
            offered = dialog.testOption(QAbstractPrintDialog::PrintPageRange)
                && dialog.testOption(QAbstractPrintDialog::PrintCurrentPage) && dialog.minPage() == 1
                && dialog.maxPage() == 3;
            c.choose(*dialog.printer());
            return true;
        };
        ReportPreview::shownHook = [](QDialog &dialog) {
            auto &preview = static_cast<ReportPreview &>(dialog);
            // Page 2 must be the current one before printing, as the case "the current page"
            // expects the second title.
            preview.ShowPage(2);
            preview.PrintButton()->click();
            dialog.accept();
        };
        run.Execute();
        EXPECT_TRUE(offered);
        ASSERT_EQ(run.devices.printedTexts.size(), 1u);
        EXPECT_EQ(run.devices.printedTexts[0], c.printed);
    }
    // Cancelled: nothing printed.
    PreviewRun run;
    ReportPreview::printDialogHook = [](QPrintDialog &) { return false; };
    ReportPreview::shownHook = [](QDialog &dialog) {
        static_cast<ReportPreview &>(dialog).PrintButton()->click();
        dialog.accept();
    };
    run.Execute();
    EXPECT_TRUE(run.devices.printedTexts.empty());
}

TEST(ReportPreview, TeilnehmerSuchenJumpsToTheAthletesPageByNumberOrName)
{
    PreviewRun run;
    ReportPreview::shownHook = [](QDialog &dialog) {
        auto &preview = static_cast<ReportPreview &>(dialog);
        QLineEdit *field = preview.SearchField();
        ASSERT_NE(field, nullptr);
        // Ctrl+F puts the cursor into the search field.
        preview.activateWindow();
        QApplication::setActiveWindow(&preview);
        // Puts the focus on the preview itself, so that hasFocus() on the field afterwards is the
        // work of Ctrl+F. A widget has the focus only in the active window, hence setActiveWindow
        // before.
        preview.setFocus();
        EXPECT_TRUE(qt_sendShortcutOverrideEvent(&preview, 0, Qt::Key_F, Qt::ControlModifier, QStringLiteral("f")));
        EXPECT_TRUE(field->hasFocus());

        const auto search = [&](const char *query) {
            field->setText(QString::fromUtf8(query));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(field, &enter);
            return preview.CurrentPage();
        };
        // The steps build on one another, as a search starts from the page the one before left.
        // From page 1, "12" leads to 2, "7" then to 3 as the next match, and a second "7" goes
        // round to 1. Without a match the page stays and the notice quotes the query.
        const struct
        {
            const char *query;
            int page;
            const char *notice;
        } steps[] = {
            {"12", 2, ""},             // a start number
            {"7", 3, ""},              // the next page of 7 after the one shown
            {"7", 1, ""},              // round to the first
            {"kurz", 2, ""},           // a name, letter case aside
            {"Berg, Cem", 3, ""},      // "Name, Vorname"
            {" anna  berg ", 1, ""},   // "Vorname Name"
            {"Zeh", 1, "„Zeh“ nicht gefunden"},
            {"99", 1, "„99“ nicht gefunden"},
        };
        for (const auto &step : steps) {
            EXPECT_EQ(search(step.query), step.page) << step.query;
            EXPECT_EQ(preview.SearchNotice()->text(), QString::fromUtf8(step.notice)) << step.query;
        }
        dialog.accept();
    };
    run.Execute();
}
