// Times the web export of the shipped sample project: the whole command (opening, layout,
// one PDF per athlete, index.htm), as the button runs it. For each number of cores and of
// athletes it prints the wall time, the CPU time per certificate and the peak memory; each
// run is a process of its own, bound to that many cores, so the figures do not mix.
// Each size runs without and with the sample's QR code element (a verification code on every
// page, the results-page address set), so the cost of the codes shows.
// Then it times claiming the file names of 20,000 athletes with the same identifiers.
//
//   ./build/bin/bench_web_export [--cores 1,2,0] [--athletes 1000,10000] [--qr 0,1] [--names 20000] [--out FOLDER]
//
// Cores 0 means all cores the program may use. With --out the exports stay in FOLDER
// (Export<athletes>) to be looked at; the size 0 exports the sample project's own results.

#include "bench/BenchRuns.h"
#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/PdfFileNames.h"
#include "certificate/QrElement.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/UserMessages.h"
#include "tests/support/FakeOutputHost.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <sched.h>
#include <sys/resource.h>

namespace {

// One export in this process; prints one line of figures. Returns the exit code.
int runOne(int athletes, int cores, bool qr, const QString &outFolder)
{
    QTextStream out(stdout);
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt");
    QTemporaryDir tempDir;
    const QString workDir = outFolder.isEmpty() ? tempDir.path() : outFolder;
    QDir().mkpath(workDir);
    const QString project = workDir + QStringLiteral("/Ehrenblatt");
    QDir(project).removeRecursively();
    if (!FileCopy::Copy(sample, workDir, FileCopy::Collision::Replace)) {
        out << "the sample project " << sample << " cannot be copied\n";
        return 1;
    }
    if (athletes < 0
        || (athletes > 0 && !bench::fillTenRaces(project + QStringLiteral("/Results/Results.abs"), athletes))) {
        out << "cannot prepare " << athletes << " athletes\n";
        return 1;
    }
    DataCore core;
    lbtest::FakeOutputHost host;
    host.showPreview = false;
    CommandGate gate;
    OutputCommands commands(core, host, gate);
    host.templatePath = project + QStringLiteral("/Templates/UTemplate001.abs");
    host.resultsPath = project + QStringLiteral("/Results/Results.abs");
    host.webOutDir = workDir + QStringLiteral("/Export%1%2").arg(athletes).arg(qr ? "QR" : "");
    if (qr)
        host.resultsUrl = QStringLiteral("https://lauf.example/ergebnisse/2026/");
    else
        QrElement().Write(host.templatePath);   // a template as it was before the QR code

    const bench::CpuTime cpuBefore = bench::CpuTime::now();
    QElapsedTimer timer;
    timer.start();
    try {
        commands.RunCommand(OutputKind::WebExport);
    } catch (const ELorbeerblatt &e) {
        out << "export failed: " << e.message() << "\n";
        return 1;
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const bench::CpuTime cpuAfter = bench::CpuTime::now();
    const double user = cpuAfter.user - cpuBefore.user, system = cpuAfter.system - cpuBefore.system;
    if (athletes == 0)
        athletes = host.progressSteps;   // the sample's own results
    qint64 bytes = 0;
    int written = 0;
    for (QDirIterator it(host.webOutDir + QStringLiteral("/PDF"), QDir::Files); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().size();
        ++written;
    }
    const qint64 fileSize = bytes / qMax(1, written);
    const double floor = bench::fileFloorMs(workDir + QStringLiteral("/Floor"), qMin(athletes, 2000), fileSize);
    out << qSetFieldWidth(6) << cores << qSetFieldWidth(4) << (qr ? "QR" : "-") << qSetFieldWidth(10) << athletes
        << qSetFieldWidth(10) << QString::number(wall, 'f', 2) << qSetFieldWidth(13)
        << QString::number(1000.0 * (user + system) / athletes, 'f', 2) << qSetFieldWidth(8)
        << QString::number(1000.0 * user / athletes, 'f', 2) << qSetFieldWidth(8)
        << QString::number(1000.0 * system / athletes, 'f', 2) << qSetFieldWidth(13)
        << QString::number(1000.0 * wall / athletes, 'f', 3) << qSetFieldWidth(9)
        << QString::number(bench::peakMemoryMb(), 'f', 0) << qSetFieldWidth(9)
        << QString::number(double(fileSize) / 1024.0, 'f', 1) << qSetFieldWidth(12) << QString::number(floor, 'f', 3)
        << qSetFieldWidth(9) << (floor > 0 ? QString::number(1000.0 * wall / athletes / floor, 'f', 1) : QString())
        << qSetFieldWidth(0);
    if (written != athletes || host.progressSteps != athletes)
        out << "   (" << written << " PDFs, " << host.progressSteps << " steps!)";
    out << "\n";
    return 0;
}

void timeNameClaiming(QTextStream &out, int athletes)
{
    QElapsedTimer timer;
    timer.start();
    PdfFileNames names;
    QString last;
    for (int i = 0; i < athletes; ++i)
        last = names.Claim(QStringLiteral("R1"), QStringLiteral("A1"));
    out << "file names of " << athletes
        << " athletes with the same identifiers: " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1)
        << " ms (last " << last << ")\n";
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();

    const int childCores = bench::bindChildRunToCores(argc, argv);
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QList<int> cores {1, 2, 0}, sizes {1000, 10000}, qrs {0, 1};
    int sameNames = 20000;
    QString outFolder;
    int childAthletes = -1;
    int childQr = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--out"))
            outFolder = QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--cores"))
            cores = bench::numbers(args[++i]);
        else if (args[i] == QLatin1String("--athletes"))
            sizes = bench::numbers(args[++i]);
        else if (args[i] == QLatin1String("--qr"))
            qrs = bench::numbers(args[++i]);
        else if (args[i] == QLatin1String("--run-qr"))
            childQr = args[++i].toInt();
        else if (args[i] == QLatin1String("--names"))
            sameNames = args[++i].toInt();
        else if (args[i] == QLatin1String("--run-athletes"))
            childAthletes = args[++i].toInt();
    }
    if (childCores >= 0 && childAthletes >= 0)
        return runOne(childAthletes, childCores, childQr != 0, outFolder);

    out << "web export of the sample certificate, " << bench::bindToCores(0) << " cores available\n";
    out << " cores  QR  athletes    wall s  CPU ms/cert    user  system  wall ms/cert  peak MB  KB/file  floor ms/f  x "
           "floor\n";
    out.flush();
    for (int c : cores) {
        for (int athletes : sizes) {
            for (int qr : qrs) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                QStringList childArgs {QStringLiteral("--run-cores"),    QString::number(c),
                                       QStringLiteral("--run-athletes"), QString::number(athletes),
                                       QStringLiteral("--run-qr"),       QString::number(qr)};
                if (!outFolder.isEmpty())
                    childArgs << QStringLiteral("--out") << outFolder;
                child.start(QCoreApplication::applicationFilePath(), childArgs);
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    return 1;
            }
        }
    }
    out << "(user/system: CPU ms per certificate in the program and in the kernel; floor: CPU ms per\n"
           " file of writing the same bytes under a temporary name and renaming it, on this file system;\n"
           " x floor: wall ms per certificate in floors)\n";
    timeNameClaiming(out, sameNames);
    return 0;
}
