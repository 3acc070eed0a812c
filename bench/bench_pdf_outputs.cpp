// The PDF outputs side by side: the web export, --pdf-dir (one file per athlete, as "Je
// Teilnehmer eine PDF-Datei") and --pdf (one document, as "Alle in eine PDF-Datei") of the
// sample certificate, for each number of athletes and of cores: wall time, CPU ms per
// certificate, peak memory, the file size and the file-writing floor (CPU ms per file of
// writing the same bytes under a temporary name and renaming it). Each run is a process of its
// own, bound to that many cores. Then the CPU time of a single certificate made in memory in a
// running process whose fonts and background are ready (as the finish-line server makes one).
//
//   ./build/bin/bench_pdf_outputs [--cores 1,2,0] [--athletes 100,1000,10000] [--kinds web,dir,pdf]
//
// Cores 0 means all cores the program may use.

#include "bench/BenchRuns.h"
#include "bench/BenchSupport.h"
#include "certificate/CertificatePdf.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/PdfRenderer.h"
#include "certificate/SelectionRun.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "tests/support/FakeOutputHost.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>

namespace {

// CPU time of the calling thread in milliseconds, so waiting and the work of other threads don't
// count. 1 s and 500,000,000 ns give 1500.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One output in this process; prints one line of figures. Returns the exit code.
int runOne(const QString &kind, int athletes, int cores)
{
    QTextStream out(stdout);
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt");
    QTemporaryDir workDir;
    const QString project = workDir.path() + QStringLiteral("/Ehrenblatt");
    if (!FileCopy::Copy(sample, workDir.path(), FileCopy::Collision::Replace)
        || !bench::fillTenRaces(project + QStringLiteral("/Results/Results.abs"), athletes)) {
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
    host.webOutDir = workDir.path() + QStringLiteral("/Export");
    const QString folder = workDir.path() + QStringLiteral("/Einzeln");
    const QString document = workDir.path() + QStringLiteral("/Alle.pdf");

    const bench::CpuTime cpuBefore = bench::CpuTime::now();
    QElapsedTimer timer;
    timer.start();
    try {
        if (kind == QLatin1String("web")) {
            commands.RunCommand(OutputKind::WebExport);
        } else {
            auto run = std::make_shared<SelectionRun>(CertificateSelection(), SelectionRun::Output::Document);
            run->OnDocument = [&](const ReportDocument &pages, const PdfRenderer &info, const SelectionRun &chosen) {
                if (kind == QLatin1String("dir"))
                    CertificatePdf::WriteEach(pages, chosen.Rows(), info, folder);
                else
                    CertificatePdf::WriteDocument(pages, info, document);
            };
            commands.RunCommand(OutputKind::Print, run);
        }
    } catch (const ELorbeerblatt &e) {
        out << kind << " failed: " << e.message() << "\n";
        return 1;
    }
    const double wall = double(timer.nsecsElapsed()) / 1e9;
    const bench::CpuTime cpuAfter = bench::CpuTime::now();
    const double cpu = cpuAfter.user - cpuBefore.user + cpuAfter.system - cpuBefore.system;
    qint64 bytes = 0;
    int written = 0;
    const QString writtenFolder = kind == QLatin1String("web") ? host.webOutDir + QStringLiteral("/PDF")
        : kind == QLatin1String("dir")                         ? folder
                                                               : QString();
    if (writtenFolder.isEmpty()) {
        bytes = QFileInfo(document).size();
        written = 1;
    } else {
        for (QDirIterator it(writtenFolder, QDir::Files); it.hasNext();) {
            it.next();
            bytes += it.fileInfo().size();
            ++written;
        }
    }
    const qint64 fileSize = bytes / qMax(1, written);
    const double floor = written > 1
        ? bench::fileFloorMs(workDir.path() + QStringLiteral("/Floor"), qMin(athletes, 2000), fileSize)
        : 0.0;
    // Many files on many cores may be bound by the disk rather than the cores.
    const double disk = written > 1 ? bench::durableWriteSeconds(workDir.path() + QStringLiteral("/Disk"), bytes,
                                                                 cores == 0 ? bench::bindToCores(0) : cores)
                                    : 0.0;
    const char *name = kind == QLatin1String("web") ? "web export"
        : kind == QLatin1String("dir")              ? "--pdf-dir"
                                                    : "--pdf";
    std::printf("%-11s %5d %9d %9.2f %12.3f %12.3f %8.0f %9.1f %11.3f %7.2f %8.0f%s\n", name, cores, athletes, wall,
                1000.0 * cpu / athletes, 1000.0 * wall / athletes, bench::peakMemoryMb(), double(fileSize) / 1024.0,
                floor, disk, double(bytes) / 1e6,
                writtenFolder.isEmpty() || written == athletes ? "" : "   (files missing!)");
    return 0;
}

// A single certificate made in memory, again and again, in this warm process.
void timeSingleCertificate()
{
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt");
    QTemporaryDir workDir;
    const QString project = workDir.path() + QStringLiteral("/Ehrenblatt");
    if (!FileCopy::Copy(sample, workDir.path(), FileCopy::Collision::Replace)
        || !bench::fillTenRaces(project + QStringLiteral("/Results/Results.abs"), 200))
        return;
    DataCore core;
    lbtest::FakeOutputHost host;
    host.showPreview = false;
    CommandGate gate;
    OutputCommands commands(core, host, gate);
    host.templatePath = project + QStringLiteral("/Templates/UTemplate001.abs");
    host.resultsPath = project + QStringLiteral("/Results/Results.abs");
    ReportDocument pages;
    PdfRenderer settings;
    auto run = std::make_shared<SelectionRun>(CertificateSelection(), SelectionRun::Output::Document);
    run->OnDocument = [&](const ReportDocument &document, const PdfRenderer &info, const SelectionRun &) {
        pages = document;
        settings = info;
    };
    commands.RunCommand(OutputKind::Print, run);
    if (pages.pages.empty())
        return;
    qint64 bytes = 0;
    for (int i = 0; i < 20; ++i) {   // the fonts and background made ready
        ReportDocument one;
        one.pages.push_back(pages.pages[size_t(i) % pages.pages.size()]);
        bytes += settings.FileBytes(one).size();
    }
    const int rounds = 500;
    const double before = threadCpuMs();
    for (int i = 0; i < rounds; ++i) {
        ReportDocument one;
        one.pages.push_back(pages.pages[size_t(i) % pages.pages.size()]);
        bytes += settings.FileBytes(one).size();
    }
    const double each = (threadCpuMs() - before) / rounds;
    std::printf("a single certificate in a warm process: %.3f ms CPU (its file %.0f KB, in memory)\n", each,
                double(bytes) / (rounds + 20) / 1024.0);
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    const int childCores = bench::bindChildRunToCores(argc, argv);
    QApplication app(argc, argv);
    QList<int> cores {1, 2, 0}, sizes {100, 1000, 10000};
    QStringList kinds {QStringLiteral("web"), QStringLiteral("dir"), QStringLiteral("pdf")};
    QString childKind;
    int childAthletes = -1;
    bool coresGiven = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cores")) {
            cores = bench::numbers(args[++i]);
            coresGiven = true;
        } else if (args[i] == QLatin1String("--athletes"))
            sizes = bench::numbers(args[++i]);
        else if (args[i] == QLatin1String("--kinds"))
            kinds = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (args[i] == QLatin1String("--run-athletes"))
            childAthletes = args[++i].toInt();
        else if (args[i] == QLatin1String("--run-kind"))
            childKind = args[++i];
    }
    if (childCores >= 0 && childAthletes > 0)
        return runOne(childKind, childAthletes, childCores);

    const int available = bench::bindToCores(0);
    if (!coresGiven) {
        // The speed-up is judged on up to nine cores.
        cores = {1, 2};
        if (available > 9)
            cores << 9;
        cores << 0;
    }
    std::printf("PDF outputs of the sample certificate, %d cores available\n", available);
    std::printf("%-11s %5s %9s %9s %12s %12s %8s %9s %11s %7s %8s\n", "output", "cores", "athletes", "wall s",
                "CPU ms/cert", "wall ms/cert", "peak MB", "KB/file", "floor ms/f", "disk s", "MB");
    std::fflush(stdout);
    struct Figures
    {
        double wall = 0, cpu = 0, floor = 0, disk = 0, megabytes = 0;
    };
    QHash<QString, Figures> figures;   // by kind, athletes and cores (0 counted as all of them)
    const auto key = [available](const QString &kind, int athletes, int cores) {
        return QStringLiteral("%1/%2/%3").arg(kind).arg(athletes).arg(cores == 0 ? available : cores);
    };
    for (int athletes : sizes) {
        for (int c : cores) {
            for (const QString &kind : kinds) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--run-cores"), QString::number(c), QStringLiteral("--run-athletes"),
                             QString::number(athletes), QStringLiteral("--run-kind"), kind});
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    return 1;
                const QByteArray line = child.readAllStandardOutput();
                std::fputs(line.constData(), stdout);
                std::fflush(stdout);
                // The figures after the output's name: cores, athletes, wall, CPU, ..., floor.
                const QStringList fields = QString::fromUtf8(line).mid(11).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (fields.size() >= 10)
                    figures.insert(key(kind, athletes, c),
                                   {fields[2].toDouble(), fields[3].toDouble(), fields[7].toDouble(),
                                    fields[8].toDouble(), fields[9].toDouble()});
            }
        }
    }
    std::printf("(cores 0 rows: all %d cores; floor: CPU ms per file of writing the same bytes under a temporary\n"
                " name and renaming it, on this file system; one document has no floor; disk s: wall time of\n"
                " writing the run's MB with as many writers as cores and syncing them, on this file system)\n",
                available);
    // The targets: on one core within five times the floor; the web export on min(cores, 9)
    // cores at least six times faster than on one.
    const int many = std::min(available, 9);
    for (int athletes : sizes) {
        for (const QString &kind : kinds) {
            const Figures one = figures.value(key(kind, athletes, 1));
            if (one.cpu > 0 && one.floor > 0)
                std::printf("%s, %d athletes, one core: %.1f times the file-writing floor (target: 5 or less)\n",
                            qPrintable(kind), athletes, one.cpu / one.floor);
            if (kind == QLatin1String("web") && figures.contains(key(kind, athletes, many)) && one.wall > 0) {
                const Figures manyCores = figures.value(key(kind, athletes, many));
                std::printf("web, %d athletes: %.1f times faster on %d cores than on one%s\n", athletes,
                            one.wall / manyCores.wall, many,
                            many < 9 ? " (fewer than 9 cores here: the target of 6 on 9 cores cannot be judged)"
                                     : " (target: 6 or more)");
                // Where the disk cannot take the bytes as fast as the cores make them, it sets the limit.
                if (manyCores.disk > 0)
                    std::printf("  this file system takes its %.0f MB in %.2f s: at most %.1f times faster here\n",
                                manyCores.megabytes, manyCores.disk, one.wall / manyCores.disk);
            }
        }
    }
    timeSingleCertificate();
    return 0;
}
