// A station with no one at the keyboard: a job of the timing software whose web export finds
// no rows (the table was just cleared) ends with a note in the status bar instead of a box,
// and the next job is carried out as it arrives, with no key pressed.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "certificate/OutputCommands.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ConfigurationDialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lbtest::waitFor;

QByteArray job(const QByteArray &id, const QByteArray &operations)
{
    return "{\"JIDS\":\"" + id + "\",\"DBNAMES\":{" + operations + "},\"SDIJ\":\"" + id + "\"}";
}

TEST(UnattendedJob, AnExportWithNothingToDoIsANoteAndTheNextJobRuns)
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

    // Two jobs of a race without finishers yet: each clears the table and exports.
    const QByteArray first = job("LBB1A62693C", "\"CLEAR\":\"ALL\",\"WEB\":\"\"");
    module.UDPJsonTx.SendData(first.constData(), int(first.size()));
    ASSERT_TRUE(waitFor([&] { return lbtest::MainWidgets(main).SBarResult->isVisible(); }, 10000));
    const QByteArray second = job("LBB1A62693D", "\"CLEAR\":\"ALL\",\"WEB\":\"\"");
    module.UDPJsonTx.SendData(second.constData(), int(second.size()));
    // The second note sums up the two.
    EXPECT_TRUE(waitFor(
        [&] {
            return lbtest::MainWidgets(main).SBarResult->toolTip().endsWith(QStringLiteral("(und 1 weitere Meldung)"));
        },
        10000))
        << lbtest::MainWidgets(main).SBarResult->toolTip().toStdString();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString note = lbtest::MainWidgets(main).SBarResult->toolTip();
    EXPECT_TRUE(note.startsWith(OutputCommands::OpenFailedText)) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("enthält keine Ergebnisse."))) << note.toStdString();
    EXPECT_FALSE(QFile::exists(webOut + QStringLiteral("/index.htm")));

    // The next job, with a finisher, is carried out at once.
    const QByteArray next = job("LBB1A62693E",
                                "\"ADD\":[{\"RID\":\"R1\",\"AID\":\"A1\",\"NNAME\":\"Adler\","
                                "\"FNAME\":\"Anna\",\"RACE\":\"5 km\",\"PL\":\"1\",\"VALUE\":\"0:20:00\","
                                "\"DATE\":\"01.11.2026\"}],\"WEB\":\"\"");
    module.UDPJsonTx.SendData(next.constData(), int(next.size()));
    EXPECT_TRUE(waitFor([&] { return QFile::exists(webOut + QStringLiteral("/index.htm")); }, 20000));
    EXPECT_TRUE(waitFor([&] { return !module.Gate.Busy() && module.Gate.PendingCount() == 0; }));
    EXPECT_EQ(QDir(webOut + QStringLiteral("/PDF")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();
}

}   // namespace
