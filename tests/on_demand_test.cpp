// Certificates for chosen athletes: the print run restricted to start numbers, races or
// table rows gives page for page the pages those athletes get in a whole-table run; unknown
// ones are named and nothing is output; the chosen pages written as one PDF or one PDF per
// athlete (nothing half-written when one fails); the web export of one race.

#include "certificate/CertificatePdf.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/SelectionRun.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RecordedPages.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lbtest::herbstlaufRow;
using lbtest::RecordingDevices;
using lbtest::samePage;
using lbtest::textOf;

// Runs the real output commands on a small results file, with a fake host in place of the window
// and recording devices in place of preview and printer. The tests take the pages of a whole-table
// run as the standard and compare those of a restricted run with them.
class OnDemand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The temporary folder serves as program folder too, so a run does not depend on an
        // installation.
        core.ProgramDir = dir.path();
        host.templatePath = lbtest::makeTemplateFile(dir.path(), QStringLiteral("Bild.jpg"));
        // An assertion inside a helper leaves only the helper. The wrapper makes its failure end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(lbtest::writeBackgroundPicture(dir.filePath(QStringLiteral("Bild.jpg"))));
        // Start number 7 runs in both races; Emil and Fritz tie in everything the order sorts by.
        host.resultsPath = lbtest::makeResultsFile(dir.path(),
                                                   {
                                                       herbstlaufRow("R1", "12", "Berta", "Kurz", "10 km", "W30", "2"),
                                                       herbstlaufRow("R2", "5", "Dora", "Adam", "5 km", "W20", "1"),
                                                       herbstlaufRow("R1", "7", "Anna", "Berg", "10 km", "W30", "1"),
                                                       herbstlaufRow("R1", "3", "Carla", "Zeh", "10 km", "W40", "1"),
                                                       herbstlaufRow("R2", "7", "Anna", "Berg", "5 km", "W30", "1"),
                                                       herbstlaufRow("R2", "9", "Emil", "Ost", "5 km", "M20", ""),
                                                       herbstlaufRow("R2", "10", "Fritz", "Ost", "5 km", "M20", ""),
                                                   });
        // Has to be set before the first run, so that the pages are recorded in memory.
        core.Reports.SetOutputDevices(&devices);
    }

    // Which row each page of a run was made from: its athlete and the race it names.
    static QStringList rowsOf(const ReportDocument &document)
    {
        // The number alone would not do as a key, because number 7 has a row in both races: "7/10
        // km" and "7/5 km" are different pages.
        QStringList rows;
        for (const RecordedPage &page : document.pages)
            rows << page.subject.athleteId + QLatin1Char('/') + textOf(page, "PDTSubEvent");
        return rows;
    }

    // The whole-table print run's pages, each under "AthleteID/Lauf".
    void runWholeTable()
    {
        rowsOfPages.clear();
        devices.previews.clear();
        commands.RunCommand(OutputKind::Print);
        // One run gives one preview document, whatever the number of its pages.
        ASSERT_EQ(devices.previews.size(), 1u);
        whole = devices.previews.back();
        wholeRows = rowsOf(whole);
        // One page for each of the seven rows from SetUp.
        ASSERT_EQ(int(whole.pages.size()), 7);
        ASSERT_EQ(wholeRows.size(), 7);
        // Leaves no preview behind that a later check could take for the output of its own run.
        devices.previews.clear();
    }

    // The selection's pages as the preview got them; an error comes back as its text.
    QString runSelection(const CertificateSelection &selection, ReportDocument &pages,
                         SelectionRun::Output output = SelectionRun::Output::Preview)
    {
        // Both are emptied first, so after a refused selection they show that nothing came out and
        // not the pages of the run before.
        rowsOfPages.clear();
        devices.previews.clear();
        try {
            commands.RunCommand(OutputKind::Print, std::make_shared<SelectionRun>(selection, output));
        } catch (const ELorbeerblatt &e) {
            // The caller's document stays as it was, and the text can be compared with the
            // expected message.
            return e.message();
        }
        // A run that sends its pages elsewhere leaves no preview, and then too the caller's
        // document is not touched.
        if (!devices.previews.empty()) {
            pages = devices.previews.back();
            rowsOfPages = rowsOf(pages);
        }
        // An empty string stands for a run without an error.
        return QString();
    }

    // Looks the row up in the file itself, so the tests need not assume how the rows were numbered
    // on insertion.
    qint64 rowIdOf(const QString &athleteId, const QString &lauf)
    {
        const auto rows = lbtest::querySqlite(host.resultsPath,
                                              QStringLiteral("SELECT rowid FROM RaceRecords WHERE AthleteID = '%1' "
                                                             "AND Lauf = '%2'")
                                                  .arg(athleteId, lauf));
        // Anything but exactly one match gives -1, which is the case for an athlete who is not in
        // that race.
        return rows.size() == 1 ? rows[0][0].toLongLong() : -1;
    }

    // Holds after a successful run and after one that ended in an exception: progress hidden,
    // results file closed, and both the command and the gate free for the next job.
    void expectCleanedUp()
    {
        EXPECT_FALSE(host.progressVisible);
        EXPECT_FALSE(core.ABSDBNames.Connected());
        EXPECT_FALSE(commands.Running());
        EXPECT_FALSE(gate.Busy());
    }

    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    lbtest::FakeOutputHost host;
    // Stands before the core, which is given its address in SetUp, so it is destroyed after the
    // core.
    RecordingDevices devices;
    DataCore core;
    CommandGate gate;
    // Built from the three members named here, so it has to follow them.
    OutputCommands commands {core, host, gate};
    QStringList rowsOfPages;
    // The standard for the comparisons. Entry i of wholeRows names the row behind page i of this
    // document, so the two are only ever set together.
    ReportDocument whole;
    QStringList wholeRows;
};

TEST_F(OnDemand, ChosenAthletesGetExactlyTheirPagesOfTheWholeTableRun)
{
    runWholeTable();
    struct Case
    {
        const char *what;
        CertificateSelection selection;
        QStringList expected;   // "AthleteID/Lauf" in print order
    };
    // Number 7 runs in both races. The two conditions apply together, so only the 10 km page is
    // left.
    CertificateSelection number7InTenK = CertificateSelection::Athletes({"7"});
    number7InTenK.Races = QStringList {"10 km"};
    CertificateSelection fiveK;
    // Spaces around the name and the case of its letters do not count, so this finds "5 km".
    fiveK.Races = QStringList {" 5 KM "};
    // The choice decides which rows are printed, never their order. "005" finds number 5 and is
    // given first, yet its page follows that of number 12. Numbers 9 and 10 tie in the sort order,
    // so choosing the row of number 10 alone shows that the row itself is found and not just its
    // place in the order.
    const std::vector<Case> cases = {
        {"one start number in two races", CertificateSelection::Athletes({"7"}), {"7/10 km", "7/5 km"}},
        {"start numbers given out of order, by value",
         CertificateSelection::Athletes({"005", "12"}),
         {"12/10 km", "5/5 km"}},
        {"a start number in one race", number7InTenK, {"7/10 km"}},
        {"a race", fiveK, {"9/5 km", "10/5 km", "5/5 km", "7/5 km"}},
        {"rows, one of two that tie in the order",
         CertificateSelection::Rows({rowIdOf("10", "5 km"), rowIdOf("3", "10 km")}),
         {"3/10 km", "10/5 km"}},
        {"every row", CertificateSelection(), wholeRows},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportDocument pages;
        ASSERT_EQ(runSelection(c.selection, pages), QString());
        EXPECT_EQ(rowsOfPages, c.expected);
        // Fatal on a mismatch, because the loop below indexes the pages by the expected rows.
        ASSERT_EQ(pages.pages.size(), size_t(c.expected.size()));
        // Below the first valid index, so a selection that starts with page 0 of the whole run
        // passes.
        int previous = -1;
        for (int i = 0; i < c.expected.size(); ++i) {
            const int inWhole = wholeRows.indexOf(c.expected[i]);
            // Strictly greater, so a row that came twice would fail as well as one out of order.
            EXPECT_GT(inWhole, previous) << "in the order of the whole-table run";
            // The part before the slash, "7" for "7/10 km".
            EXPECT_EQ(pages.pages[size_t(i)].subject.athleteId, c.expected[i].section(QLatin1Char('/'), 0, 0));
            previous = inWhole;
            EXPECT_TRUE(samePage(pages.pages[size_t(i)], whole.pages[size_t(inWhole)]))
                << c.expected[i].toStdString() << ": " << textOf(pages.pages[size_t(i)], "DSp0").toStdString();
        }
        // The progress counts the chosen pages and not the table: 2 for number 7, though the file
        // has seven rows.
        EXPECT_EQ(host.progressMaximum, c.expected.size());
        expectCleanedUp();
    }
    // The whole-table run is as it was after the restricted ones.
    runWholeTable();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
}

TEST_F(OnDemand, UnknownStartNumbersRacesAndRowsAreNamedAndNothingIsOutput)
{
    // Number 5 runs only in the 5 km race. With the choice narrowed to the 10 km it is known but
    // not in the chosen races, while 123 is in no race, so the two get different messages.
    CertificateSelection withRace = CertificateSelection::Athletes({"5", "123"});
    withRace.Races = QStringList {"10 km", "Marathon"};
    struct Case
    {
        const char *what;
        CertificateSelection selection;
        QString error;
    };
    // One unknown entry stops the whole run, even beside a known one such as number 7. An unknown
    // number is named once, though it is given twice and once with spaces. In the last case the
    // row id exists, but the names seen with it differ from those in the file, so it counts as a
    // row that is gone.
    const std::vector<Case> cases = {
        {"unknown start number", CertificateSelection::Athletes({"123"}),
         "Startnummer 123 ist nicht in den Ergebnissen."},
        {"known and unknown", CertificateSelection::Athletes({"7", " 123 ", "123"}),
         "Startnummer 123 ist nicht in den Ergebnissen."},
        {"start number in another race, unknown race", withRace,
         "Startnummer 5 ist in den gewählten Läufen nicht in den Ergebnissen.\n"
         "Startnummer 123 ist nicht in den Ergebnissen.\n"
         "Der Lauf \"Marathon\" ist nicht in den Ergebnissen."},
        {"a row that is gone", CertificateSelection::Rows({rowIdOf("3", "10 km"), 999}),
         "Eine der gewählten Zeilen ist nicht mehr in den Ergebnissen."},
        {"a row that names another athlete than the one chosen",
         CertificateSelection::Rows(QHash<qint64, CertificateSelection::SeenRow> {
             {rowIdOf("3", "10 km"), {"3", "Früher", "Jemand", "10 km"}}}),
         "Eine der gewählten Zeilen ist nicht mehr in den Ergebnissen."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReportDocument pages;
        // The full text is compared: start numbers first, then races, each on a line of its own.
        EXPECT_EQ(runSelection(c.selection, pages), c.error);
        EXPECT_TRUE(devices.previews.empty());
        EXPECT_TRUE(rowsOfPages.isEmpty());
        expectCleanedUp();
    }
}

TEST_F(OnDemand, ChosenPagesWrittenAsOneDocumentOrOneFilePerAthlete)
{
    const QString pdf = dir.filePath(QStringLiteral("Auswahl.pdf"));
    const QString folder = dir.filePath(QStringLiteral("Einzeln/Urkunden"));
    QStringList written;
    // With this output the finished pages go to the callback, and neither the preview nor the
    // printer gets them.
    auto selection =
        std::make_shared<SelectionRun>(CertificateSelection::Athletes({"7", "3"}), SelectionRun::Output::Document);
    // Capturing by reference works because the callback has run by the time RunCommand returns.
    selection->OnDocument = [&](const ReportDocument &document, const PdfRenderer &info, const SelectionRun &run) {
        EXPECT_EQ(info.Title, QStringLiteral("Urkunde001"));
        CertificatePdf::WriteDocument(document, info, pdf);
        // The rows go along with the pages because the file names are made from them.
        written = CertificatePdf::WriteEach(document, run.Rows(), info, folder);
    };
    commands.RunCommand(OutputKind::Print, selection);
    expectCleanedUp();
    EXPECT_TRUE(devices.previews.empty());
    EXPECT_TRUE(devices.prints.empty());

    // Collects each occurrence, so a page passes only if the name stands on it once and no other
    // athlete's name does.
    const auto names = [](const lbtest::PdfPageWords &words) {
        QStringList found;
        for (const lbtest::PdfWord &word : words)
            if (word.text == QLatin1String("Anna") || word.text == QLatin1String("Carla"))
                found << word.text;
        return found.join(QLatin1Char(','));
    };
    const auto pages = lbtest::pdfWords(pdf);
    // Two pages for number 7, one for each race, and one for number 3.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(names(pages[0]), QStringLiteral("Anna"));
    EXPECT_EQ(names(pages[1]), QStringLiteral("Carla"));
    EXPECT_EQ(names(pages[2]), QStringLiteral("Anna"));

    // The web export's names; nothing else left in the folder.
    EXPECT_EQ(written, (QStringList {"R17.pdf", "R13.pdf", "R27.pdf"}));
    // Race id and start number make the name: "R1" and "7" give R17.pdf, "R2" and "7" give
    // R27.pdf, so the two certificates of one athlete do not collide. The list above is in page
    // order, this one is sorted by name. Hidden files are included so that leftovers would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {"R13.pdf", "R17.pdf", "R27.pdf"}));
    for (const QString &file : written) {
        const auto filePages = lbtest::pdfWords(QDir(folder).filePath(file));
        ASSERT_EQ(filePages.size(), 1u) << file.toStdString();
        EXPECT_EQ(names(filePages[0]), file == QLatin1String("R13.pdf") ? "Carla" : "Anna");
    }
}

TEST_F(OnDemand, OneFileThatCannotBeWrittenLeavesNoneOfTheRunInPlace)
{
    const QString folder = dir.filePath(QStringLiteral("Einzeln"));
    // A folder under the name of the temporary file keeps that file from being opened. R27.pdf is
    // the last of the three, so the failure comes after the other two have had their turn.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/R27.pdf.part")));   // in the way of one file
    {
        // A certificate from an earlier run, which a failed run must not replace. The block closes
        // it before the run starts.
        QFile older(folder + QStringLiteral("/R17.pdf"));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    auto selection =
        std::make_shared<SelectionRun>(CertificateSelection::Athletes({"7", "3"}), SelectionRun::Output::Document);
    selection->OnDocument = [&](const ReportDocument &document, const PdfRenderer &info, const SelectionRun &run) {
        CertificatePdf::WriteEach(document, run.Rows(), info, folder);
    };
    QString error;
    try {
        commands.RunCommand(OutputKind::Print, selection);
    } catch (const ELorbeerblatt &e) {
        // The error thrown inside the callback passes through RunCommand to the caller, and the
        // command still has to clean up on the way.
        error = e.message();
    }
    // The message names the file the user expects, not the temporary one.
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(folder + QStringLiteral("/R27.pdf")))) << error.toStdString();
    expectCleanedUp();
    // R13.pdf was never put in place and no temporary file is left. The blocking folder does not
    // appear, as only files are listed.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList {"R17.pdf"}));
    QFile older(folder + QStringLiteral("/R17.pdf"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    // The content tells the earlier file from a new one of the same name.
    EXPECT_EQ(older.readAll(), QByteArray("older"));
}

TEST_F(OnDemand, WebExportOfOneRaceListsAndWritesOnlyItsAthletes)
{
    const QString webTemplateDir = dir.filePath(QStringLiteral("Kranzvorlage"));
    ASSERT_TRUE(QDir().mkpath(webTemplateDir + QStringLiteral("/index_htm_files")));
    {
        QFile page(webTemplateDir + QStringLiteral("/index.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        // The smallest template that shows a race heading and a line for each athlete, so the
        // finished page tells which races and names were exported.
        page.write("<html>\r\n<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader]</"
                   "h2>\r\n<!--[LineRepeat]-->\r\n"
                   "<p>[NameVorname] [Urkunde]</p>\r\n<!--[/LineRepeat]-->\r\n</html>\r\n");
    }
    host.webOutDir = dir.filePath(QStringLiteral("Web"));
    CertificateSelection fiveK;
    fiveK.Races = QStringList {"5 km"};
    commands.RunCommand(OutputKind::WebExport, std::make_shared<SelectionRun>(fiveK));
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    expectCleanedUp();

    // Sorted as text, so R210.pdf, race "R2" and number 10, comes before R25.pdf.
    EXPECT_EQ(QDir(host.webOutDir + QStringLiteral("/PDF")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {"R210.pdf", "R25.pdf", "R27.pdf", "R29.pdf"}));
    QFile page(host.webOutDir + QStringLiteral("/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Adam, Dora"))) << text.toStdString();
    // Neither the heading of the other race nor Berta Kurz, who runs only there, may appear.
    // Number 7 would prove nothing, being in both races.
    EXPECT_FALSE(text.contains(QStringLiteral("10 km"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Kurz"))) << text.toStdString();
    // One step for each of the four athletes in the 5 km race.
    EXPECT_EQ(host.progressSteps, 4);
}

}   // namespace
