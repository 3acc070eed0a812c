// The demo inside the running program: a click on the label plays the sample job through
// the real endpoints on port 44001 into the program's own intake, which fills copies of the
// sample project's files and starts the real print run with its modal preview.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using lbtest::waitFor;

TEST(DemoInProgram, LabelClickAsksThenFillsTheResultsAndShowsThePrintPreviewOnce)
{
    lbtest::MessageRecorder messages;
    QTemporaryDir dir;
    // The content of the sample folder lands directly in dir, so Templates and Results are its
    // subfolders. The run changes only these copies.
    ASSERT_TRUE(lbtest::copyFolder(lbtest::programDir() + QStringLiteral("/Ehrenblatt"), dir.path()));
    const QString templatePath = dir.filePath(QStringLiteral("Templates/UTemplate001.abs"));
    const QString resultsPath = dir.filePath(QStringLiteral("Results/Results.abs"));
    ASSERT_TRUE(QFile::exists(templatePath));
    // There must be rows to replace, because an empty table is filled without a question.
    ASSERT_FALSE(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).empty());

    Program program;
    MainWindow &main = program.Window();
    main.show();
    // The start finishes inside the event loop, so the socket can be checked only after this wait.
    ASSERT_TRUE(waitFor([&] { return main.Started(); }));
    ASSERT_TRUE(program.Module().UDPJson.Active()) << "port 44001 is taken";
    ASSERT_EQ(program.Module().UDPJson.BoundPort(), 44001);
    // The program takes its files from these two fields; setting them points the job at the
    // copies.
    program.Config().EdDBTemplate->setText(templatePath);
    program.Config().EdDBNames->setText(resultsPath);
    ASSERT_TRUE(main.ShowPrintPreview());

    // The preview stands while the event loop runs; what the file holds then is what prints.
    std::vector<int> previewPages;
    std::vector<int> rowsWhilePreview;
    // The hook is static and captures locals by reference, so it has to be reset before the test
    // ends. It notes the page count and the rows in the file, then closes the preview after 50 ms;
    // the modal dialog would otherwise block the run.
    ReportPreview::shownHook = [&](QDialog &dialog) {
        previewPages.push_back(static_cast<ReportPreview &>(dialog).PageCount());
        rowsWhilePreview.push_back(
            int(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).size()));
        QTimer::singleShot(50, &dialog, &QDialog::reject);
    };
    // The results in the file are only replaced when the user agrees.
    const auto before = lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords"));
    const QString question =
        QStringLiteral("Die Demo ersetzt alle %1 Ergebnisse in %2 durch Beispieldaten. Fortfahren?")
            .arg(before.size())
            .arg(QDir::toNativeSeparators(resultsPath));
    // The answer has to be queued before the click, since the question comes up while the click is
    // being handled.
    messages.queueAnswer(lb::MessageAnswer::No);
    lbtest::clickLeftButton(lbtest::MainWidgets(main).LBDemo, lbtest::MainWidgets(main).LBDemo->rect().center());
    // The condition is never true, so this simply runs the event loop for 300 ms, enough for a run
    // started in spite of the "No" to show itself.
    waitFor([] { return false; }, 300);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, question);
    EXPECT_EQ(messages.messages()[0].buttons, lb::MessageButtons::YesNo);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Question);
    EXPECT_TRUE(previewPages.empty());
    EXPECT_EQ(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")), before);

    // Drops the refused question, so that the final list of texts holds only the one from the
    // second click.
    messages.clear();
    messages.queueAnswer(lb::MessageAnswer::Yes);
    lbtest::clickLeftButton(lbtest::MainWidgets(main).LBDemo, lbtest::MainWidgets(main).LBDemo->rect().center());
    // A datagram still on its way (there should be none) gets its chance to start a run.
    waitFor([] { return false; }, 300);
    ReportPreview::shownHook = nullptr;

    // One page per stored row, and a single entry because the preview came up once.
    EXPECT_EQ(previewPages, std::vector<int> {85});
    EXPECT_EQ(rowsWhilePreview, std::vector<int> {85});
    EXPECT_EQ(messages.texts(), QStringList {question});
    EXPECT_EQ(program.Module().Delay.Interval(), 50u);
    // Nothing of a message is left half received, and the gate is free for the next job.
    EXPECT_TRUE(program.Module().Intake.JsonRxBuffer.isEmpty());
    EXPECT_FALSE(program.Module().Gate.Busy());

    const auto rows =
        lbtest::querySqlite(resultsPath, QStringLiteral("SELECT AthleteID, Wettkampf, Verein FROM RaceRecords"));
    ASSERT_EQ(rows.size(), 85u);
    QSet<QString> athletes, clubs;
    for (const QStringList &r : rows) {
        athletes.insert(r[0]);
        clubs.insert(r[2]);
        EXPECT_EQ(r[1], QStringLiteral("Mühlenauer Herbstlauf"));
    }
    EXPECT_EQ(athletes.size(), 85);
    EXPECT_TRUE(clubs.contains(QStringLiteral("LG Würzburg")));
    EXPECT_TRUE(clubs.contains(QStringLiteral("TSV Schöneck")));
}

// A job that arrives while the preview of the previous job's print run stands waits until the
// print run has ended, and then runs its web export on the rows it added.
TEST(DemoInProgram, JobDuringThePrintPreviewRunsAfterIt)
{
    lbtest::MessageRecorder messages;
    QTemporaryDir dir;
    ASSERT_TRUE(lbtest::copyFolder(lbtest::programDir() + QStringLiteral("/Ehrenblatt"), dir.path()));
    const QString resultsPath = dir.filePath(QStringLiteral("Results/Results.abs"));
    const QString webOut = dir.filePath(QStringLiteral("WebOut"));

    Program program;
    MainWindow &main = program.Window();
    main.show();
    ASSERT_TRUE(waitFor([&] { return main.Started(); }));
    DataModule &module = program.Module();
    ASSERT_TRUE(module.UDPJson.Active()) << "port 44001 is taken";
    program.Config().EdDBTemplate->setText(dir.filePath(QStringLiteral("Templates/UTemplate001.abs")));
    program.Config().EdDBNames->setText(resultsPath);
    program.Config().EdWebOutDir->setText(webOut);

    // Opens the file anew on each call, so it shows what is stored at that moment, even from
    // within the preview hook.
    auto count = [&] {
        return int(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).size());
    };
    auto row = [](const char *id, const char *name) {
        // The club name is split after the bytes of the umlaut because "d" is a hex digit: written
        // in one piece, the escape \xBC would take it in as well.
        return QByteArray("{\"RID\":\"R00000001\",\"AID\":\"") + id + "\",\"NNAME\":\"" + name
            + "\",\"FNAME\":\"Eva\",\"TEAM\":\"LG S\xC3\xBC"
              "d\",\"RACE\":\"Stundenlauf\",\"AK\":\"W40\","
              "\"VALUE\":\"12000\",\"PL\":\"1\",\"AKPL\":\"1\",\"WB\":\"Lauf\",\"ORT\":\"Ort\",\"DATE\":\"01.11."
              "2011\"}";
    };
    // Clears the table, adds A1 and A2 and starts the print run, so the preview has 2 pages.
    const QByteArray first = "{\"JIDS\":\"LBB1A62693C\",\"DBNAMES\":{\"CLEAR\":\"ALL\",\"ADD\":[" + row("A1", "Erste")
        + "," + row("A2", "Zweite") + "],\"PRINT\":\"START\"},\"SDIJ\":\"LBB1A62693C\"}";
    // Has no CLEAR, so A3 joins the two rows already there and makes 3. It asks for the web export
    // and not for printing, so no second preview may appear.
    const QByteArray second = "{\"JIDS\":\"LBB1A62693D\",\"DBNAMES\":{\"ADD\":[" + row("A3", "Dritte")
        + "],\"WEB\":\"\"},\"SDIJ\":\"LBB1A62693D\"}";

    std::vector<int> previewPages;
    // Stays at -1 if the hook never runs, which the check for 2 then reports.
    int rowsBeforeClose = -1;
    ReportPreview::shownHook = [&](QDialog &dialog) {
        previewPages.push_back(static_cast<ReportPreview &>(dialog).PageCount());
        // The next job arrives in two pieces; the preview stands longer than the time-out.
        const qsizetype half = second.size() / 2;
        module.UDPJsonTx.SendData(second.constData(), int(half));
        // The pause lets the first piece arrive by itself, so the intake has to keep it and join
        // the two.
        waitFor([] { return false; }, 50);
        module.UDPJsonTx.SendData(second.constData() + half, int(second.size() - half));
        waitFor([] { return false; }, 400);
        // Counted while the preview is still open. By now the second job has arrived in full, and
        // a count of 2 shows that its row is being held back.
        rowsBeforeClose = count();
        dialog.reject();
    };
    module.UDPJsonTx.SendData(first.constData(), int(first.size()));
    // The first job, its preview and the export all run inside this wait, so the hook may be
    // removed only afterwards.
    const bool exported = waitFor([&] { return QFile::exists(webOut + QStringLiteral("/index.htm")); }, 10000);
    ReportPreview::shownHook = nullptr;

    EXPECT_EQ(previewPages, std::vector<int> {2});
    EXPECT_EQ(rowsBeforeClose, 2);
    ASSERT_TRUE(exported);
    // The index file can exist before the export is finished. Rows and PDFs are counted only when
    // the gate is idle and has nothing pending.
    EXPECT_TRUE(waitFor([&] { return !module.Gate.Busy() && module.Gate.PendingCount() == 0; }));
    EXPECT_EQ(count(), 3);
    // Three files for three rows: the export covers the whole table, including the two rows of the
    // first job.
    EXPECT_EQ(QDir(webOut + QStringLiteral("/PDF")).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();
}

}   // namespace
