// The print run on real template and results files: opening, the failure message, the
// report events with the progress bar, preview or printer, the field-names page, the
// clean-up after an error, and commands that arrive while one runs.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/Version.h"
#include "store/Errors.h"
#include "store/UserMessages.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ReportDevices.h"
#include "ui/ReportPreview.h"
#include "ui/ReportStatusWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using lbtest::processEventsFor;
using lbtest::ResultRow;

// The main window as the commands see it, with a log of what the progress bar did.
class TestHost : public lbtest::FakeOutputHost
{
public:
    QStringList *log = nullptr;

    void ProgressStart(int maximum) override
    {
        FakeOutputHost::ProgressStart(maximum);
        note(QStringLiteral("progress %1").arg(maximum));
    }
    void ProgressStop() override
    {
        FakeOutputHost::ProgressStop();
        note(QStringLiteral("progress hidden"));
    }

    void note(const QString &line) const
    {
        if (log)
            log->append(line);
    }
};

// Preview and printer that record the documents they are given.
class RecordingDevices : public ReportOutputDevices
{
public:
    std::vector<ReportDocument> previews, prints;
    QStringList statusTexts;
    QString printedOn;
    std::function<void()> whilePreviewOpen;
    bool failPrinting = false;
    bool cancel = false;   // "Abbrechen" pressed

    void Preview(const ReportDocument &document, ReportSystem &) override
    {
        previews.push_back(document);
        if (whilePreviewOpen)
            whilePreviewOpen();
    }
    int Print(const ReportDocument &document, ReportSystem &system) override
    {
        if (failPrinting)
            throw EReportError(QStringLiteral("Der Drucker antwortet nicht."));
        printedOn = system.PrinterName();
        prints.push_back(document);
        return int(document.pages.size());
    }
    void Status(const QString &text, ReportSystem &) override { statusTexts << text; }
    bool CancelRequested() const override { return cancel; }
    void ResetCancel() override { cancel = false; }
    std::vector<PrinterEntry> Printers() const override
    {
        return {{QStringLiteral("Buero"), QStringLiteral("usb://1")},
                {QStringLiteral("PDF"), QStringLiteral("cups-pdf:/")}};
    }
};

// The text a page prints for a parameter.
QString textOf(const RecordedPage &page, const QString &parameter)
{
    for (size_t i = 0; i < page.layout->items.size(); ++i)
        if (page.layout->items[i].parameter == parameter)
            return page.texts.at(int(i));
    return QStringLiteral("<no item>");
}

QStringList names(const ReportDocument &document)
{
    QStringList result;
    for (const RecordedPage &page : document.pages)
        result << textOf(page, QStringLiteral("DSp0"));
    return result;
}

// One athlete of race R1, the first name standing as the start number.
ResultRow athlete(const char *vorname, const char *name, const char *lauf, const char *ak, const char *platz)
{
    return lbtest::herbstlaufRow("R1", vorname, vorname, name, lauf, ak, platz);
}

class PrintRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core.ProgramDir = dir.path();
        host.log = &log;
        host.templatePath = lbtest::makeTemplateFile(dir.path(), QStringLiteral("Bild.jpg"));
        ASSERT_NO_FATAL_FAILURE(lbtest::writeBackgroundPicture(dir.filePath(QStringLiteral("Bild.jpg"))));
        // Stored out of order: the print order is race, age class, distance, numeric place.
        host.resultsPath = lbtest::makeResultsFile(dir.path(),
                                                   {
                                                       athlete("Carla", "Zeh", "10 km", "W30", "10"),
                                                       athlete("Anna", "Berg", "10 km", "W30", "1"),
                                                       athlete("Dora", "Adam", "5 km", "W20", "1"),
                                                       athlete("Berta", "Kurz", "10 km", "W30", "2"),
                                                   });
        core.Reports.SetOutputDevices(&devices);
        // Log the progress steps with the page they follow.
        host.onProgressStep = [this] { log << QStringLiteral("step %1").arg(host.progressPosition); };
    }

    void expectCleanedUp()
    {
        EXPECT_FALSE(host.progressVisible);
        EXPECT_EQ(host.progressPosition, 0);
        EXPECT_FALSE(core.ABSDB.Connected());
        EXPECT_FALSE(core.ABSDBNames.Connected());
        EXPECT_EQ(core.Reports.SystemOptions, soShowStatus | soAllowPrintFromPreview | soPreviewModal);
        EXPECT_FALSE(commands.Running());
        EXPECT_FALSE(gate.Busy());
    }

    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    QStringList log;
    TestHost host;
    RecordingDevices devices;
    DataCore core;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
};

TEST_F(PrintRun, PrintsOnePagePerAthleteInPrintOrderWithTheProgressInStep)
{
    commands.RunCommandOrDefer(OutputKind::Print);

    ASSERT_EQ(devices.previews.size(), 1u);
    EXPECT_EQ(names(devices.previews[0]), (QStringList {"Anna Berg", "Berta Kurz", "Carla Zeh", "Dora Adam"}));
    // One step per page made; the progress bar reaches its maximum and hides.
    EXPECT_EQ(log, (QStringList {"progress 4", "step 1", "step 2", "step 3", "step 4", "progress hidden"}));
    EXPECT_EQ(host.progressMaximum, 4);
    EXPECT_EQ(host.progressSteps, 4);
    EXPECT_EQ(messages.count(), 0);
    expectCleanedUp();

    // Each element's parameter, filled from the sample template.
    const RecordedPage &first = devices.previews[0].pages[0];
    const struct
    {
        const char *parameter, *text;
    } expected[] = {
        {"DTUrkunde", "Urkunde"},    {"PDTEvent", "Herbstlauf"},          {"PDTSubEvent", "10 km"},
        {"DSp0", "Anna Berg"},       {"DSp1", "LG Lindenhain"},           {"DSp2", "0:40:00"},
        {"DSp3", "1. Platz"},        {"DMResults", "(AK W30: 1. Platz)"}, {"DTFooterL", "LG Lindenhain 1978 e.V."},
        {"DTFooterR", "18.10.2026"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(textOf(first, QString::fromLatin1(e.parameter)), QString::fromUtf8(e.text)) << e.parameter;

    // A second command with unchanged data prints the same pages again.
    log.clear();
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.previews.size(), 2u);
    EXPECT_EQ(names(devices.previews[1]), names(devices.previews[0]));
    EXPECT_EQ(log.size(), 6);
}

TEST_F(PrintRun, FieldNamesGiveOnePageWithThePlaceholders)
{
    host.showFieldNames = true;
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.previews.size(), 1u);
    ASSERT_EQ(devices.previews[0].pages.size(), 1u);
    const RecordedPage &page = devices.previews[0].pages[0];
    EXPECT_EQ(textOf(page, QStringLiteral("DSp0")), QStringLiteral("[Vorname] [Name]"));
    EXPECT_EQ(textOf(page, QStringLiteral("PDTEvent")), QStringLiteral("[Wettkampf]"));
    EXPECT_EQ(textOf(page, QStringLiteral("DMResults")), QStringLiteral("(AK [AK]: [AKPlatz]. Platz)"));
    EXPECT_EQ(host.progressMaximum, 4);
    EXPECT_EQ(host.progressSteps, 1);
    expectCleanedUp();
}

TEST_F(PrintRun, TheFieldNamesBoxCountsAsItStoodWhenTheCommandBegan)
{
    // The main window stays usable while pages are made: a click on the check box then
    // neither cuts the run short nor changes its later pages.
    for (const bool atStart : {false, true}) {
        host.showFieldNames = atStart;
        host.onProgressStep = [&] { host.showFieldNames = !atStart; };
        commands.RunCommandOrDefer(OutputKind::Print);
        ASSERT_FALSE(devices.previews.empty());
        EXPECT_EQ(names(devices.previews.back()),
                  atStart ? QStringList {"[Vorname] [Name]"}
                          : QStringList({"Anna Berg", "Berta Kurz", "Carla Zeh", "Dora Adam"}))
            << atStart;
    }
}

TEST_F(PrintRun, PrintsOnTheNamedPrinterWithoutPreview)
{
    host.showPreview = false;
    host.printer = QStringLiteral("pdf on CUPS-PDF:/");
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_TRUE(devices.previews.empty());
    ASSERT_EQ(devices.prints.size(), 1u);
    EXPECT_EQ(devices.prints[0].pages.size(), 4u);
    EXPECT_EQ(devices.printedOn, QStringLiteral("PDF"));
    ASSERT_FALSE(devices.statusTexts.isEmpty());
    EXPECT_EQ(devices.statusTexts.first(), QStringLiteral("Erzeuge Seite 1"));
    EXPECT_TRUE(devices.statusTexts.last().isEmpty());   // the status window is hidden again

    // A name that matches no printer keeps the engine's printer.
    host.printer = QStringLiteral("Gibt es nicht");
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_EQ(devices.printedOn, QStringLiteral("PDF"));
    expectCleanedUp();
}

TEST_F(PrintRun, SetsTheDocumentInformationBeforePrinting)
{
    core.Serials.Clock = [] { return QDateTime(QDate(2026, 12, 21), QTime(9, 30, 0)); };
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_EQ(core.PdfInfo.Title, QStringLiteral("Urkunde001"));
    EXPECT_EQ(
        core.PdfInfo.Producer,
        SerialMaker::MakeSerialAt(QDateTime(QDate(2026, 12, 21), QTime(9, 30, 0)), QStringLiteral("ID: X"), QString()));
    EXPECT_TRUE(core.PdfInfo.Producer.startsWith(QStringLiteral("ID: X")));
    EXPECT_EQ(core.PdfInfo.Creator, QStringLiteral("Lorbeerblatt, Version ") + VersionText());
    EXPECT_EQ(core.PdfInfo.Author, QStringLiteral("TAKTOR"));
    EXPECT_EQ(core.PdfInfo.Subject, QStringLiteral("Ehrenblatt"));
    EXPECT_EQ(core.PdfInfo.KeyWords, QStringLiteral("Urkunde"));
}

TEST_F(PrintRun, AbbrechenWhileThePagesAreMadeStopsBeforeAnythingIsPrinted)
{
    host.showPreview = false;
    host.onProgressStep = [this] {
        if (host.progressPosition == 2)
            devices.cancel = true;
    };
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_TRUE(devices.prints.empty());
    EXPECT_TRUE(devices.previews.empty());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(host.outcomeText, QStringLiteral("Abgebrochen nach 0 von 4 Urkunden"));
    expectCleanedUp();

    // The next run starts afresh.
    host.onProgressStep = nullptr;
    devices.cancel = true;
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.prints.size(), 1u);
    EXPECT_EQ(devices.prints[0].pages.size(), 4u);
}

TEST_F(PrintRun, ReportsDataThatCannotBeOpened)
{
    const QString emptyResults = lbtest::makeResultsFile(dir.path(), {}, QStringLiteral("Leer.abs"));
    const QString noTemplateRow =
        lbtest::makeTemplateFile(dir.path(), QStringLiteral("x.jpg"), QStringLiteral("OhneZeile.abs"));
    lbtest::runSqlite(noTemplateRow, QStringLiteral("DELETE FROM Template;"));
    const QString goodTemplate = host.templatePath, goodResults = host.resultsPath;

    const struct
    {
        QString templatePath, resultsPath;
        const char *what;
        QString reason;   // follows the command's text where no file is missing
    } cases[] = {
        {goodTemplate, emptyResults, "empty RaceRecords", QStringLiteral("enthält keine Ergebnisse.")},
        {noTemplateRow, goodResults, "no Template row", QStringLiteral("hat keine Zeile in der Tabelle Template.")},
        {dir.filePath(QStringLiteral("fehlt.abs")), goodResults, "missing template file", QString()},
        {goodTemplate, dir.filePath(QStringLiteral("fehlt.abs")), "missing results file", QString()},
        {goodTemplate, QString(), "no results path", QString()},
    };
    for (const auto &c : cases) {
        messages.clear();
        log.clear();
        host.templatePath = c.templatePath;
        host.resultsPath = c.resultsPath;
        // Raised; the windows show it in the standard error display.
        lb::runShowingErrors([&] { commands.RunCommandOrDefer(OutputKind::Print); });
        ASSERT_EQ(messages.count(), 1) << c.what;
        const lb::UserMessage &m = messages.messages()[0];
        EXPECT_EQ(m.text.section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Template oder/und Ergebnisse können nicht geöffnet werden."))
            << c.what;
        // A missing file is named, with the way to a working project.
        const bool missing = QByteArray(c.what).contains("missing") || QByteArray(c.what).contains("no results");
        EXPECT_EQ(m.text.contains(QStringLiteral("„Datei > Neu aus Template anlegen ...“")), missing) << c.what;
        if (QByteArray(c.what).startsWith("missing")) {
            EXPECT_TRUE(m.text.contains(QStringLiteral(" gibt es nicht."))
                        && m.text.contains(QStringLiteral("fehlt.abs")))
                << c.what;
        }
        // Any other reason follows the text on the next line.
        if (!missing) {
            EXPECT_TRUE(m.text.startsWith(OutputCommands::OpenFailedText + u'\n')) << m.text.toStdString();
            EXPECT_TRUE(m.text.endsWith(c.reason)) << m.text.toStdString();
        }
        EXPECT_EQ(m.title, lb::programName());
        EXPECT_EQ(m.icon, lb::MessageIcon::Error);
        EXPECT_EQ(m.buttons, lb::MessageButtons::Ok);
        EXPECT_TRUE(log.isEmpty()) << c.what;   // neither events nor progress bar
        EXPECT_TRUE(devices.previews.empty()) << c.what;
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fehlt.abs"))));   // nothing created
    }
}

TEST_F(PrintRun, CleansUpAfterAnErrorAndPassesItOn)
{
    // A background that is no JPEG stops the command in the layout.
    QFile bad(dir.filePath(QStringLiteral("Bild.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("kein JPEG");
    bad.close();
    EXPECT_THROW(commands.RunCommandOrDefer(OutputKind::Print), EReportError);
    EXPECT_TRUE(devices.previews.empty());
    EXPECT_EQ(log.last(), QStringLiteral("progress hidden"));
    expectCleanedUp();

    // A printer failure after the destination was switched to the printer.
    ASSERT_NO_FATAL_FAILURE(lbtest::writeBackgroundPicture(dir.filePath(QStringLiteral("Bild.jpg"))));
    host.showPreview = false;
    devices.failPrinting = true;
    EXPECT_THROW(commands.RunCommandOrDefer(OutputKind::Print), EReportError);
    expectCleanedUp();

    // The next command starts afresh.
    devices.failPrinting = false;
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.prints.size(), 1u);
    EXPECT_EQ(devices.prints[0].pages.size(), 4u);
}

TEST_F(PrintRun, WebExportCommandIsCleanedUpToo)
{
    host.webOutDir = dir.filePath(QStringLiteral("web"));
    try {
        commands.RunCommandOrDefer(OutputKind::WebExport);   // no web template here
    } catch (const std::exception &) {}
    EXPECT_TRUE(devices.previews.empty());
    expectCleanedUp();
}

TEST_F(PrintRun, ElementWithoutTextfieldsRowPrintsNothing)
{
    // Not the text an earlier run left: that may be another athlete's.
    commands.RunCommandOrDefer(OutputKind::Print);
    lbtest::runSqlite(host.templatePath, QStringLiteral("DELETE FROM Textfields WHERE Element = 'DSp1';"));
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.previews.size(), 2u);
    EXPECT_EQ(textOf(devices.previews[0].pages[3], QStringLiteral("DSp1")), QStringLiteral("LG Lindenhain"));
    for (const RecordedPage &page : devices.previews[1].pages)
        EXPECT_EQ(textOf(page, QStringLiteral("DSp1")), QString());
}

TEST_F(PrintRun, TemplateChangesShowInTheNextCommand)
{
    commands.RunCommandOrDefer(OutputKind::Print);
    lbtest::runSqlite(host.templatePath,
                      QStringLiteral("UPDATE Textfields SET Inhalt = '[Name], [Vorname]' WHERE Element = 'DSp0';"
                                     "UPDATE Textfields SET Visible = 'N' WHERE Element = 'DSp1';"));
    commands.RunCommandOrDefer(OutputKind::Print);
    ASSERT_EQ(devices.previews.size(), 2u);
    EXPECT_EQ(names(devices.previews[1]), (QStringList {"Berg, Anna", "Kurz, Berta", "Zeh, Carla", "Adam, Dora"}));
    EXPECT_EQ(textOf(devices.previews[1].pages[0], QStringLiteral("DSp1")), QString());
}

// Work that arrives while the preview is open waits, and then runs in arrival order.
TEST_F(PrintRun, CommandsAndJobsArrivingDuringARunWaitForIt)
{
    QStringList order;
    devices.whilePreviewOpen = [&] {
        order << QStringLiteral("preview %1").arg(devices.previews.size());
        if (devices.previews.size() != 1)
            return;
        // A job of the intake: changes the results the running command walks.
        gate.RunOrDefer([&] {
            order << QStringLiteral("job");
            lbtest::runSqlite(host.resultsPath, QStringLiteral("DELETE FROM RaceRecords WHERE Vorname <> 'Dora';"));
            commands.RunCommand(OutputKind::Print);   // its PRINT runs in place
        });
        commands.RunCommandOrDefer(OutputKind::Print);   // a second click
        commands.RunCommand(OutputKind::Print);          // a direct call waits as well
        processEventsFor(50);                            // the preview's own event loop
        EXPECT_EQ(devices.previews.size(), 1u);
        EXPECT_TRUE(commands.Running());
    };
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_EQ(order, QStringList {"preview 1"});
    EXPECT_EQ(gate.PendingCount(), 3);

    processEventsFor(200);
    EXPECT_EQ(order, (QStringList {"preview 1", "job", "preview 2", "preview 3", "preview 4"}));
    ASSERT_EQ(devices.previews.size(), 4u);
    EXPECT_EQ(devices.previews[0].pages.size(), 4u);   // the first run was not disturbed
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(names(devices.previews[i]), QStringList {"Dora Adam"});
    EXPECT_EQ(gate.PendingCount(), 0);
    expectCleanedUp();
}

}   // namespace

namespace {

// The real modal preview: it stands with every page, and a click while it is open waits.
TEST_F(PrintRun, RealPreviewShowsThePagesAndASecondClickWaitsForIt)
{
    ReportDevices realDevices;
    core.Reports.SetOutputDevices(&realDevices);
    std::vector<int> shownPages;
    ReportPreview::shownHook = [&](QDialog &dialog) {
        auto &preview = static_cast<ReportPreview &>(dialog);
        shownPages.push_back(preview.PageCount());
        EXPECT_EQ(preview.CurrentPage(), 1);
        EXPECT_TRUE(host.progressVisible);
        if (shownPages.size() == 1)
            commands.RunCommandOrDefer(OutputKind::Print);   // waits in the gate
        QTimer::singleShot(20, &dialog, &QDialog::reject);
    };
    commands.RunCommandOrDefer(OutputKind::Print);
    EXPECT_EQ(shownPages, std::vector<int> {4});
    processEventsFor(300);
    ReportPreview::shownHook = nullptr;
    EXPECT_EQ(shownPages, (std::vector<int> {4, 4}));
    expectCleanedUp();
}

// The real status window stands while the pages are made, and events run meanwhile.
TEST_F(PrintRun, StatusWindowAndEventsRunWhileThePagesAreMade)
{
    ReportDevices realDevices;
    core.Reports.SetOutputDevices(&realDevices);
    QString statusTitle, statusText;
    host.onProgressStep = [&] {
        if (host.progressPosition == 1 && realDevices.StatusWindow()) {
            statusTitle = realDevices.StatusWindow()->windowTitle();
            statusText = realDevices.StatusWindow()->StatusText();
        }
    };
    // Posted before the run: handled during the run or while the preview waits.
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    bool timerRanBeforeClose = false, statusUnderPreview = true;
    ReportPreview::shownHook = [&](QDialog &dialog) {
        timerRanBeforeClose = timerRan;
        // The status window is gone while the preview is up.
        statusUnderPreview = realDevices.StatusWindow() && realDevices.StatusWindow()->isVisible();
        dialog.accept();
    };
    commands.RunCommandOrDefer(OutputKind::Print);
    ReportPreview::shownHook = nullptr;
    EXPECT_FALSE(statusUnderPreview);
    EXPECT_EQ(statusTitle, QStringLiteral("Lorbeerblatt Status"));
    EXPECT_EQ(statusText, QStringLiteral("Erzeuge Seite 1"));
    EXPECT_TRUE(timerRanBeforeClose);
    ASSERT_NE(realDevices.StatusWindow(), nullptr);
    EXPECT_FALSE(realDevices.StatusWindow()->isVisible());
}

// The program is told to end while the preview is open (the session ends, the last window
// is closed): the preview closes, the command cleans up and returns, and what waited in the
// gate does not run inside it.
TEST_F(PrintRun, QuittingWhileThePreviewIsOpenEndsTheCommandCleanly)
{
    ReportDevices realDevices;
    core.Reports.SetOutputDevices(&realDevices);
    bool previewShown = false, commandReturned = false;
    ReportPreview::shownHook = [&](QDialog &) {
        previewShown = true;
        commands.RunCommandOrDefer(OutputKind::Print);   // waits in the gate
        QCoreApplication::quit();
    };
    QObject timers;   // the timers die with the test
    QTimer::singleShot(0, &timers, [&] {
        commands.RunCommandOrDefer(OutputKind::Print);
        commandReturned = true;
    });
    QTimer::singleShot(20000, &timers, [] { QCoreApplication::exit(1); });   // a preview that never closes
    EXPECT_EQ(QCoreApplication::exec(), 0);
    ReportPreview::shownHook = nullptr;
    EXPECT_TRUE(previewShown);
    EXPECT_TRUE(commandReturned);
    EXPECT_EQ(gate.PendingCount(), 1);
    expectCleanedUp();
}

}   // namespace
