// Lorbeerblatt --serve as its own process: it serves the files it is given, sees their
// changes, prints the kiosk's certificates into the test's PDF print queue and ends cleanly on
// SIGTERM; wrong options are refused before it listens.

#include "tests/support/FileBytes.h"
#include "tests/support/HttpClient.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/PrintQueue.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using lbtest::u;

// Runs the built program as a separate process and judges it from outside, by exit code, printed
// text, HTTP answers and the print spool. The first test covers starts that must end by
// themselves. The second follows one server through its life: the settings and files have to exist
// before the start, the printed address has to appear before the first request, and the results
// change while the server is running. Printing is tested only where a print scheduler answers.
TEST(ServeCommandTest, WrongOptionsAreRefused)
{
    // Exit code 2 stands for a wrong command line, here a port that is not a number and then
    // --port without --serve. A results file that does not exist gives 1 and a message.
    EXPECT_EQ(lbtest::runProgram({QStringLiteral("--serve"), QStringLiteral("--port"), QStringLiteral("abc")}).exitCode,
              2);
    EXPECT_EQ(lbtest::runProgram({QStringLiteral("--port"), QStringLiteral("8080")}).exitCode, 2);
    const lbtest::ProgramRun missing =
        lbtest::runProgram({QStringLiteral("--serve"), QStringLiteral("--results"), QStringLiteral("/nicht/da.abs")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("gibt es nicht"))) << missing.err.toStdString();
}

TEST(ServeCommandTest, ServesSeesChangesPrintsAtTheKioskAndEndsOnSigterm)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Projekt"));
    QDir().mkpath(project);
    const QString templatePath = lbtest::makeTemplateFile(project, QStringLiteral("Hintergrund.jpg"));
    lbtest::writeBackgroundPicture(project + QStringLiteral("/Hintergrund.jpg"));
    const QString resultsPath =
        lbtest::makeResultsFile(project, {lbtest::herbstlaufRow("R1", "12", "Anna", "Kiosklauf", "10 km", "W30", "2")});
    {
        QSettings settings;
        settings.setValue(QStringLiteral("Server/PIN"), QStringLiteral("135790"));
        settings.setValue(QStringLiteral("Server/NurStartnummer"), 1);
    }
    const quint16 port = lbtest::FreePort();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DISPLAY removed, the server has to start without an X display even when the tests run
    // on a desktop.
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(lbtest::programDir() + QStringLiteral("/Lorbeerblatt"),
                  {QStringLiteral("--serve"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("--port"), QString::number(port), QStringLiteral("--template"), templatePath,
                   QStringLiteral("--results"), resultsPath, QStringLiteral("--printer"), lbtest::PdfQueue});
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // Output may arrive in pieces, so it is collected until the PIN has been seen. The loop also
    // ends after 20 seconds or when the process stops, and the short wait inside lets both
    // conditions be looked at again.
    while (!out.contains("PIN") && clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        out += process.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains(QStringLiteral("http://127.0.0.1:%1/").arg(port).toUtf8())) << out.constData();
    EXPECT_TRUE(out.contains("135790"));

    EXPECT_EQ(lbtest::Get(port, "/").status, 200);
    // The number alone is enough because Server/NurStartnummer was set above.
    EXPECT_EQ(lbtest::Get(port, "/urkunde?startnr=12").status, 200);
    // The table has a single row, so the update without WHERE moves that athlete from 12 to 21.
    // The old number must then fail and the new one succeed without a restart.
    lbtest::runSqlite(resultsPath, QStringLiteral("UPDATE RaceRecords SET AthleteID = '21'"));
    EXPECT_EQ(lbtest::Get(port, "/urkunde?startnr=12").status, 404);
    EXPECT_EQ(lbtest::Get(port, "/urkunde?startnr=21").status, 200);

    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=21&pin=000000").status, 403);
    if (lbtest::printSchedulerAnswers()) {
        // The spool listing is taken before the request, so that the wait can tell the new PDF
        // from those of earlier jobs.
        const QHash<QString, qint64> before = lbtest::spoolFiles();
        const lbtest::HttpResponse printed = lbtest::PostForm(port, "/kiosk", "startnr=21&pin=135790");
        EXPECT_EQ(printed.status, 200) << printed.body.constData();
        const QString spooled = lbtest::waitForSpooledPdf(before, [](const QString &pdf) {
            return lbtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(u("Kiosklauf"));
        });
        EXPECT_FALSE(spooled.isEmpty());
    }

    process.terminate();   // SIGTERM
    // If an earlier ASSERT leaves the test, the QProcess destructor kills the server, so none
    // stays behind.
    ASSERT_TRUE(process.waitForFinished(20000));
    out += process.readAllStandardOutput();
    // A process that dies of an unhandled SIGTERM is reported as CrashExit. NormalExit together
    // with code 0 and the closing message shows that the server handled the signal itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(out.contains("Urkunden-Server beendet")) << out.constData();
}

}   // namespace
