// Quick reprint in the main window: a start number and Enter give that athlete's
// certificate on the printer of the status bar, or in the preview when "Druckvorschau
// anzeigen" is ticked; a number found in two races gives both; an unknown one a box.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "store/RegistrySettings.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A winner of W30 named Berg, without club and place of the event.
lbtest::ResultRow athlete(const char *raceId, const char *athleteId, const char *vorname, const char *lauf)
{
    lbtest::ResultRow r = lbtest::herbstlaufRow(raceId, athleteId, vorname, "Berg", lauf, "W30", "1");
    r.verein.clear();
    r.ort.clear();
    return r;
}

// A printer that keeps what it is given, in place of the real devices.
class RecordingPrinter : public ReportOutputDevices
{
public:
    // Each call of Print adds one inner list, so two certificates in one job (one list of two
    // names) can be told from two jobs of one page.
    std::vector<QStringList> printed;   // the names on each print's pages
    QString printedOn;
    int previews = 0;
    void Preview(const ReportDocument &, ReportSystem &) override { ++previews; }
    int Print(const ReportDocument &document, ReportSystem &system) override
    {
        // The printer name is read while the job runs, so it is the one the report system had set
        // for this print.
        printedOn = system.PrinterName();
        QStringList names;
        // A page's texts stand in the order of its layout's items, so the index of the item with
        // parameter DSp0 also finds the name in texts.
        for (const RecordedPage &page : document.pages)
            for (size_t i = 0; i < page.layout->items.size(); ++i)
                if (page.layout->items[i].parameter == QLatin1String("DSp0"))
                    names << page.texts.at(int(i));
        printed.push_back(names);
        return int(document.pages.size());
    }
    void Status(const QString &, ReportSystem &) override {}
    std::vector<PrinterEntry> Printers() const override { return {{QStringLiteral("Zieldrucker"), QString()}}; }
};

QString settingsFile()
{
    // The path is built from the window's own registry key, so the fixture removes the very file
    // that belongs to this test process's settings.
    return RegistrySettings::SettingsFileFor(MainWindow::IniBaseKey() + QStringLiteral("\\Files"));
}

class QuickReprint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removed before the Program is made, so that no printer, path or tick box left by an
        // earlier test can reach this one.
        QFile::remove(settingsFile());
        ASSERT_TRUE(dir.isValid());
        program = std::make_unique<Program>();
        program->Window().show();
        // The start is finished in the event loop after show(); the paths are set after it so that
        // the start cannot overwrite them.
        ASSERT_TRUE(lbtest::waitFor([this] { return program->Window().Started(); }));
        program->Config().EdDBTemplate->setText(lbtest::makeTemplateFile(dir.path()));
        // Number 7 stands in R1 and R2, 12 in R1 alone and 5 in R2 alone; 123 is in neither, which
        // the test of the unknown number needs.
        program->Config().EdDBNames->setText(
            lbtest::makeResultsFile(dir.path(),
                                    {athlete("R1", "7", "Anna", "10 km"), athlete("R1", "12", "Berta", "10 km"),
                                     athlete("R2", "7", "Anna", "5 km"), athlete("R2", "5", "Dora", "5 km")}));
        program->Module().ProgramDir = lbtest::programDir();
    }
    void TearDown() override
    {
        // The hook is static and holds references to locals of the test that set it, so it must
        // not outlive that test.
        ReportPreview::shownHook = nullptr;
        // The program goes before the file is removed, so that settings written while it closes
        // are removed too.
        program.reset();
        QFile::remove(settingsFile());
    }

    MainWindow &main() { return program->Window(); }

    void enter(const QString &number)
    {
        // The events below go straight to the field with sendEvent, which returns after they are
        // handled. The tests can therefore look at the result as soon as enter() returns.
        lbtest::MainWidgets(main()).EdStartNr->setFocus();
        lbtest::MainWidgets(main()).EdStartNr->setText(number);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(lbtest::MainWidgets(main()).EdStartNr, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(lbtest::MainWidgets(main()).EdStartNr, &release);
    }

    QTemporaryDir dir;
    // Declared before the program, so it is in place while the program is built and is destroyed
    // after it.
    lbtest::MessageRecorder messages;
    std::unique_ptr<Program> program;
};

TEST_F(QuickReprint, TheFieldStandsBelowTheOptionsWithinTheWindow)
{
    EXPECT_EQ(lbtest::MainWidgets(main()).LBStartNr->text(), QStringLiteral("Startnr."));
    EXPECT_TRUE(lbtest::MainWidgets(main()).EdStartNr->isVisible());
    EXPECT_EQ(lbtest::MainWidgets(main()).EdStartNr->y(), 94);
    EXPECT_GE(lbtest::MainWidgets(main()).EdStartNr->y(),
              lbtest::MainWidgets(main()).CBShowPrintPreview->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle (y + height - 1), so a field that ends
    // right above the progress bar passes.
    EXPECT_LE(lbtest::MainWidgets(main()).EdStartNr->geometry().bottom(), lbtest::MainWidgets(main()).PBar->y());
    EXPECT_EQ(main().size(), QSize(372, 195));
}

TEST_F(QuickReprint, OneStartNumberShowsItsCertificateInThePreview)
{
    // Stays -1 if no preview is ever shown, which differs from a preview without pages.
    int pages = -1;
    ReportDocument shown;
    ReportPreview::shownHook = [&pages, &shown](QDialog &preview) {
        pages = static_cast<ReportPreview &>(preview).PageCount();
        // The document is copied out, because the dialog is closed by the next line and the checks
        // run after enter() has returned.
        shown = static_cast<ReportPreview &>(preview).Document();
        preview.accept();
    };
    enter(QStringLiteral("12"));
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(shown.pages.size(), 1u);
    EXPECT_TRUE(shown.pages[0].texts.contains(QStringLiteral("Berta Berg")));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    // Ready for the next number.
    EXPECT_EQ(lbtest::MainWidgets(main()).EdStartNr->selectedText(), QStringLiteral("12"));
}

TEST_F(QuickReprint, AStartNumberInTwoRacesPrintsBothOnTheStatusBarPrinter)
{
    RecordingPrinter printer;
    // The report system keeps a pointer to this local object, so the module's own devices must be
    // put back before the test returns.
    program->Module().Reports.SetOutputDevices(&printer);
    // The preview test leaves this box alone and still gets a preview, so the box is ticked at the
    // start and must be cleared here to print.
    lbtest::MainWidgets(main()).CBShowPrintPreview->setChecked(false);
    main().SetCurrentPrinter(QStringLiteral("Zieldrucker"));
    enter(QStringLiteral("7"));
    // Put back ahead of the checks: a failing ASSERT leaves the test at once and would skip a
    // later reset.
    program->Module().Reports.SetOutputDevices(&program->Module().ReportOutput);
    EXPECT_EQ(printer.previews, 0);
    ASSERT_EQ(printer.printed.size(), 1u);
    // One job with two pages, one for race R1 and one for R2; both carry the same name because
    // number 7 is Anna Berg in both.
    EXPECT_EQ(printer.printed[0], (QStringList {"Anna Berg", "Anna Berg"}));
    EXPECT_EQ(printer.printedOn, QStringLiteral("Zieldrucker"));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(QuickReprint, AnUnknownStartNumberGivesABoxAndNothingElse)
{
    RecordingPrinter printer;
    program->Module().Reports.SetOutputDevices(&printer);
    enter(QStringLiteral("123"));
    program->Module().Reports.SetOutputDevices(&program->Module().ReportOutput);
    // The whole list is compared, so a second box would fail the test as well as a wrong text.
    EXPECT_EQ(messages.texts(), QStringList {"Startnummer 123 ist nicht in den Ergebnissen."});
    EXPECT_EQ(printer.previews, 0);
    EXPECT_TRUE(printer.printed.empty());
    EXPECT_FALSE(lbtest::MainWidgets(main()).PBar->isVisible());
    // The command gate must be free again after the failed search, or the next command would find
    // it busy.
    EXPECT_FALSE(program->Module().Gate.Busy());
}

}   // namespace
