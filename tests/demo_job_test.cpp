// The built-in demo sender: the wait component, the seven sample messages, and one run into
// the program's own intake on port 44001 with copies of the sample project.

#include "app/DemoStart.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/DemoJob.h"
#include "net/JobIntake.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Sleeper, WaitsWhileTheEventLoopRuns)
{
    Sleeper sleeper;
    EXPECT_EQ(sleeper.Interval(), 1000u);

    bool fired = false;
    // Due at 5 ms, well inside the 20 ms wait, so it can only have fired if the wait kept
    // processing events.
    QTimer::singleShot(5, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    sleeper.WaitMs(20);
    const qint64 waited = clock.elapsed();
    EXPECT_TRUE(fired);
    // The lower bound leaves 2 ms for timer inaccuracy. The upper one is below the default
    // interval of 1000 ms, so a wait that ignored its argument would fail.
    EXPECT_GE(waited, 18);
    EXPECT_LT(waited, 900);
    EXPECT_EQ(sleeper.Interval(), 20u);   // keeps the last value

    clock.restart();
    sleeper.WaitMs(0);
    // Below the 20 ms of the previous wait, so a zero that was taken as "keep the old interval"
    // would show.
    EXPECT_LT(clock.elapsed(), 15);
    EXPECT_EQ(sleeper.Interval(), 0u);

    // A wait inside a wait ends both.
    sleeper.SetInterval(30);
    // The inner wait starts on the same sleeper about 5 ms into the outer one, from within its
    // event loop. The limit of 500 ms catches an outer wait that never ends.
    QTimer::singleShot(5, [&] { sleeper.WaitInterval(); });
    clock.restart();
    sleeper.WaitInterval();
    EXPECT_LT(clock.elapsed(), 500);
}

TEST(DemoJob, SevenMessagesOfOneJobWithTheSendersLayout)
{
    const QStringList messages = DemoJobMessages();
    ASSERT_EQ(messages.size(), 7);
    int rows = 0;
    for (int i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Sizes are measured in UTF-8 bytes, not in characters; an umlaut counts as two.
        const QByteArray text = messages[i].toUtf8();
        EXPECT_FALSE(text.contains('\n'));
        if (i < 6) {
            EXPECT_GE(text.size(), 3700);
            EXPECT_LE(text.size(), 4500);
            EXPECT_TRUE(text.contains("},],}"));   // the commas the intake must accept
        } else {
            EXPECT_LT(text.size(), 400);
        }
        // The position decides what a message carries: only the first clears, only the last starts
        // the print run, and the titles begin with the second. The old rows are thus gone before
        // any are added, and printing comes after the last addition.
        EXPECT_EQ(text.contains("\"CLEAR\":\"ALL\""), i == 0);
        EXPECT_EQ(text.contains("\"PRINT\":\"START\""), i == 6);
        EXPECT_EQ(text.contains("\"WBTITLE\""), i > 0);

        // Each message has to parse on its own as a complete document, with the same job id at its
        // start and end.
        JsonDocument doc;
        ASSERT_TRUE(doc.Read(text));
        EXPECT_EQ(doc.StringMember(JsonDocument::Root, u"JIDS"), std::optional<QString>(QStringLiteral("LBB1A62693C")));
        EXPECT_EQ(doc.StringMember(JsonDocument::Root, u"SDIJ"), std::optional<QString>(QStringLiteral("LBB1A62693C")));
        // The ADD array is required in all seven messages, including the short closing one. A
        // negative index means that the member was not found.
        const int add = doc.Member(doc.Member(JsonDocument::Root, u"DBNAMES"), u"ADD");
        ASSERT_GE(add, 0);
        // Nodes are linked by index, and a negative index ends the chain. The counter runs on
        // across the messages, so 85 is the total for the whole job.
        for (int r = doc.At(add).firstChild; r >= 0; r = doc.At(r).nextSibling)
            ++rows;
    }
    EXPECT_EQ(rows, 85);
}

TEST(DemoJob, OneRunFillsTheSampleResultsAndStartsThePrintRunOnce)
{
    lbtest::MessageRecorder messages;
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
    const QString resultsPath = dir.filePath(QStringLiteral("Results.abs"));
    // The run replaces the results, so it works on copies and leaves the sample project as it was.
    ASSERT_TRUE(
        QFile::copy(lbtest::programDir() + QStringLiteral("/Ehrenblatt/Templates/UTemplate001.abs"), templatePath));
    ASSERT_TRUE(QFile::copy(lbtest::programDir() + QStringLiteral("/Ehrenblatt/Results/Results.abs"), resultsPath));
    // A copy takes over the permissions of its source; a read-only one could not be written to.
    QFile::setPermissions(resultsPath, QFile::ReadOwner | QFile::WriteOwner);
    const int before = int(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).size());
    ASSERT_GT(before, 1);

    DataCore core;
    CommandGate gate;
    // Holds one entry per print start, with the rows stored at that moment. The expected {85}
    // therefore proves two things: there was a single start, and it came after the last row.
    std::vector<int> printRowCounts;
    // The intake asks for both paths through callbacks. Core and gate are handed in from outside
    // and declared first, so they outlive it.
    JobIntake intake(
        core, gate, [&] { return templatePath; }, [&] { return resultsPath; },
        [&](OutputKind kind) {
            EXPECT_EQ(kind, OutputKind::Print);
            printRowCounts.push_back(
                int(lbtest::querySqlite(resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).size()));
        });
    intake.SetDisplay(lbtest::seamDisplay);
    // Has to come before the job starts, because it opens the socket on port 44001 that the demo
    // both sends from and receives on.
    intake.DataModuleCreate();
    ASSERT_TRUE(intake.UDPJson.Active()) << "port 44001 is taken";
    ASSERT_EQ(intake.UDPJson.BoundPort(), 44001);

    // The whole job, print start included, is over when this returns, so the module can be closed
    // and the file checked without waiting.
    StartDemoJob(intake);
    intake.DataModuleDestroy();

    EXPECT_EQ(printRowCounts, std::vector<int> {85});
    // The sleeper keeps its last interval, so this shows the 50 ms pause used during the job.
    EXPECT_EQ(intake.Delay.Interval(), 50u);
    // The one box: the question before the results were replaced (answered "Ja").
    EXPECT_EQ(messages.texts(), QStringList {DemoReplaceQuestion(before, resultsPath)});
    EXPECT_EQ(DemoReplaceQuestion(before, resultsPath),
              QStringLiteral("Die Demo ersetzt alle %1 Ergebnisse in %2 durch Beispieldaten. Fortfahren?")
                  .arg(before)
                  .arg(resultsPath));

    const auto rows = lbtest::querySqlite(
        resultsPath,
        QStringLiteral("SELECT RaceID, AthleteID, Lauf, WbTitel, Strecke, Wettkampf, Verein FROM RaceRecords"));
    ASSERT_EQ(rows.size(), 85u);
    QSet<QString> athleteIds, clubs;
    int withoutTitle = 0;
    for (const QStringList &r : rows) {
        athleteIds.insert(r[1]);
        clubs.insert(r[6]);
        EXPECT_EQ(r[5], QStringLiteral("Mühlenauer Herbstlauf"));
        // Recognises the rows of the first message, which has no WBTITLE, by characters 2 and 3 of
        // the athlete id. A20099992 also has "00" there but comes in a later message, so its
        // ending excludes it.
        const bool firstMessage = r[1].mid(2, 2) == QStringLiteral("00") && !r[1].endsWith(QStringLiteral("99992"));
        if (firstMessage) {
            ++withoutTitle;
            EXPECT_EQ(r[3], QString());
            EXPECT_EQ(r[4], QString());
        } else {
            EXPECT_EQ(r[3],
                      r[0] == QStringLiteral("R00000001") ? QStringLiteral("1/1 StdL") : QStringLiteral("1/2 StdL"));
            EXPECT_EQ(r[4], QStringLiteral("0km"));
        }
        EXPECT_EQ(r[2],
                  r[0] == QStringLiteral("R00000001") ? QStringLiteral("Stundenlauf")
                                                      : QStringLiteral("Halbstundenlauf"));
    }
    // 14 rows come from the first message; the other 71 must have a title and a distance.
    EXPECT_EQ(withoutTitle, 14);
    // As many different ids as rows: no athlete was stored twice.
    EXPECT_EQ(athleteIds.size(), 85);
    EXPECT_TRUE(athleteIds.contains(QStringLiteral("A20099992")));
    EXPECT_TRUE(clubs.contains(QStringLiteral("LG Würzburg")));
    EXPECT_TRUE(clubs.contains(QStringLiteral("TSV Schöneck")));
}

TEST(DemoJob, AnEmptyOrMissingResultsTableIsFilledWithoutAQuestion)
{
    QTemporaryDir dir;
    const QString templatePath = lbtest::makeTemplateFile(dir.path());
    QString resultsPath = lbtest::makeResultsFile(dir.path(), {});
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        lbtest::MessageRecorder messages;
        // This path is never created. The first pass uses the existing file, whose table is empty.
        if (missing)
            resultsPath = dir.filePath(QStringLiteral("fehlt.abs"));
        DataCore core;
        CommandGate gate;
        int prints = 0;
        JobIntake intake(
            core, gate, [&] { return templatePath; }, [&] { return resultsPath; }, [&](OutputKind) { ++prints; });
        intake.SetDisplay(lbtest::seamDisplay);
        intake.DataModuleCreate();
        ASSERT_TRUE(intake.UDPJson.Active()) << "port 44001 is taken";
        StartDemoJob(intake);
        intake.DataModuleDestroy();
        // Only question boxes are ruled out; other messages may appear, as the missing file can
        // cause some.
        for (const lb::UserMessage &m : messages.messages())
            EXPECT_NE(m.icon, lb::MessageIcon::Question) << m.text.toStdString();
        // The empty table is filled and printed once, while the missing file starts no print run.
        EXPECT_EQ(prints, missing ? 0 : 1);
    }
    // Read by its name, since resultsPath now points to the missing file. The 85 rows are from the
    // first pass, and the second must not have added to them.
    EXPECT_EQ(
        lbtest::querySqlite(dir.filePath(QStringLiteral("Results.abs")), QStringLiteral("SELECT * FROM RaceRecords"))
            .size(),
        85u);
}

TEST(DemoJob, WithoutASendingSocketEachMessageIsReported)
{
    lbtest::MessageRecorder messages;
    DataCore core;
    CommandGate gate;
    JobIntake intake(
        core, gate, [] { return QString(); }, [] { return QString(); }, [](OutputKind) {});
    intake.SetDisplay(lbtest::seamDisplay);
    // DataModuleCreate is left out on purpose, so no socket is bound. All seven messages are still
    // tried, and the first failure does not stop the job.
    StartDemoJob(intake);
    ASSERT_EQ(messages.count(), 7);
    for (const lb::UserMessage &m : messages.messages()) {
        EXPECT_EQ(m.title, QStringLiteral("UDPVela"));
        EXPECT_EQ(m.text, QStringLiteral("Error:\nUDP SendData: kein Socket gebunden."));
    }
}

}   // namespace
