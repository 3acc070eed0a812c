// The single-instance guard with real processes of the built program: a second start of the
// same executable brings the first forward and ends; other executable names do not meet; a
// lock left by a killed copy does not keep the program from starting.
//
// The test main gives this process (and so every child) a private runtime folder, so the
// copies started here never meet a program the user is running.

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "tests/support/EventLoop.h"
#include "tests/support/SqliteFixture.h"

#include <QApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using lbtest::waitFor;

QString builtProgram()
{
    return lbtest::programDir() + QStringLiteral("/Lorbeerblatt");
}

// A copy of the built program under another file name, in a folder of its own.
QString copyOfProgram(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(builtProgram(), path));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeUser);
    return path;
}

// Starts a copy; the process is killed when the object goes away.
struct Copy
{
    QProcess process;
    explicit Copy(const QString &program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, QStringList());
        EXPECT_TRUE(process.waitForStarted(10000));
    }
    ~Copy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Ends within the time, with exit code 0.
    bool endsOrderly(int timeoutMs = 15000)
    {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    bool stillRunsAfter(int ms) { return !process.waitForFinished(ms); }
};

// True once a copy of that executable answers on its socket (a bare connection, which the
// copy ignores).
bool listening(const QString &exeFileName)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::ServerNameFor(exeFileName));
    return socket.waitForConnected(200);
}

QString settingsFileOf(const QString &programName)
{
    return RegistrySettings::SettingsFileFor(QStringLiteral("Software\\QOM\\") + programName
                                             + QStringLiteral("\\Files"));
}

TEST(SingleInstance, SecondStartEndsAtOnceWithoutWritingSettings)
{
    QTemporaryDir dir;
    const QString program = copyOfProgram(dir, QStringLiteral("LbEinmal"));
    QFile::remove(settingsFileOf(QStringLiteral("LbEinmal")));

    Copy first(program);
    ASSERT_TRUE(waitFor([] { return listening(QStringLiteral("LbEinmal")); }, 15000));

    Copy second(program);
    EXPECT_TRUE(second.endsOrderly());
    EXPECT_EQ(first.process.state(), QProcess::Running);
    // Only an orderly close writes settings: the second copy wrote none.
    EXPECT_FALSE(QFile::exists(settingsFileOf(QStringLiteral("LbEinmal"))));
}

TEST(SingleInstance, RunningCopyIsRestoredOrRaisedWhenStartedAgain)
{
    QTemporaryDir dir;
    const QString program = copyOfProgram(dir, QStringLiteral("LbNachVorn"));

    // This process plays the running copy: it holds the guard of that executable's name.
    SingleInstance running(QStringLiteral("LbNachVorn"));
    ASSERT_FALSE(running.AnotherInstanceRuns());
    QWidget window;
    window.show();
    running.SetMainWindow(&window);
    int requests = 0;
    QObject::connect(&running, &SingleInstance::RaiseRequested, [&requests] { ++requests; });

    for (bool minimised : {true, false}) {
        if (minimised)
            window.setWindowState(window.windowState() | Qt::WindowMinimized);
        const int before = requests;
        Copy again(program);
        EXPECT_TRUE(waitFor([&] { return requests > before; }, 15000)) << "minimised " << minimised;
        EXPECT_TRUE(again.endsOrderly());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(SingleInstance, CopiesUnderOtherNamesDoNotSeeEachOther)
{
    QTemporaryDir dir;
    const QString program = copyOfProgram(dir, QStringLiteral("LbEins"));
    const QString other = copyOfProgram(dir, QStringLiteral("LbZwei"));
    const QString withExtension = copyOfProgram(dir, QStringLiteral("LbEins.bin"));

    Copy first(program);
    ASSERT_TRUE(waitFor([] { return listening(QStringLiteral("LbEins")); }, 15000));
    Copy second(other);
    EXPECT_TRUE(waitFor([] { return listening(QStringLiteral("LbZwei")); }, 15000));
    EXPECT_EQ(second.process.state(), QProcess::Running);
    // Same program name, different file name: another executable.
    Copy third(withExtension);
    EXPECT_TRUE(waitFor([] { return listening(QStringLiteral("LbEins.bin")); }, 15000));
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(SingleInstance, LockOfAKilledCopyDoesNotBlockTheNextStart)
{
    QTemporaryDir dir;
    const QString program = copyOfProgram(dir, QStringLiteral("LbAbsturz"));
    {
        Copy crashed(program);
        ASSERT_TRUE(waitFor([] { return listening(QStringLiteral("LbAbsturz")); }, 15000));
        crashed.process.kill();   // no clean-up: the lock file and the socket file stay behind
        ASSERT_TRUE(crashed.process.waitForFinished(5000));
    }
    EXPECT_TRUE(QFile::exists(SingleInstance::LockFilePathFor(QStringLiteral("LbAbsturz"))));
    EXPECT_TRUE(QFile::exists(SingleInstance::ServerNameFor(QStringLiteral("LbAbsturz"))));

    Copy next(program);
    EXPECT_TRUE(waitFor([] { return listening(QStringLiteral("LbAbsturz")); }, 15000));
    EXPECT_EQ(next.process.state(), QProcess::Running);
    // It is the running copy now: a further start ends.
    Copy further(program);
    EXPECT_TRUE(further.endsOrderly());
    EXPECT_EQ(next.process.state(), QProcess::Running);
}

}   // namespace
