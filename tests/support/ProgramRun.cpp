/*
 * Starts the built executable as a child process and gathers its exit code and both output
 * streams. The child gets a changed copy of the environment, so the test process keeps its own.
 */
#include "tests/support/ProgramRun.h"

#include "tests/support/SqliteFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace lbtest {

namespace {
QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The test entry sets this variable for itself, and the child would otherwise inherit it.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}
}   // namespace

ProgramRun runProgram(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(headlessEnvironment());
    process.start(programDir() + QStringLiteral("/Lorbeerblatt"), arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        // The second wait lets the killed process end before QProcess is destroyed; run still
        // holds -1 and empty texts.
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}   // namespace lbtest
