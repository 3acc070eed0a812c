// Print run benchmark: for 1,000 and 5,000 athletes the time from the click until the
// preview stands, the PDF pages per second of the recorded document (one core), and the
// peak memory of the process. Each size runs in a process of its own, so the peak memory
// belongs to that size alone.
//
//   bench_print_run            runs both sizes
//   bench_print_run <n>        runs one size

#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "tests/support/FakeOutputHost.h"
#include "ui/ReportDevices.h"
#include "ui/ReportPreview.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

namespace {

// The tests' host with a progress bar shown as the main window shows it, so that the bar's
// updates count in the figures.
class BenchHost : public lbtest::FakeOutputHost
{
public:
    // The bar has no parent, so showing it opens a window of its own. As a widget it can only be
    // built once a QApplication exists, which main sees to before calling runOne.
    QProgressBar bar;

    void ProgressStart(int maximum) override
    {
        // The base version still runs in each of these overrides, so the fake host goes on doing
        // its part and the bar only adds its own cost.
        FakeOutputHost::ProgressStart(maximum);
        bar.setRange(0, maximum);
        bar.setValue(0);
        bar.show();
    }
    void ProgressStep() override
    {
        FakeOutputHost::ProgressStep();
        // QProgressBar ignores a value above its maximum, so with a maximum over 0 surplus steps
        // leave the bar full.
        bar.setValue(bar.value() + 1);
    }
    void ProgressStop() override
    {
        FakeOutputHost::ProgressStop();
        bar.setValue(0);
        bar.hide();
    }
};

// A results file with n athletes in ten races.
bool makeResults(const QString &file, int n)
{
    // The 13 values of each row stand in the order of the first 13 columns; TagDD and JahrYY get
    // none.
    return bench::writeRaceRecords(
        file,
        "CREATE TABLE RaceRecords (RaceID TEXT, AthleteID TEXT, Name TEXT, Vorname TEXT, Verein TEXT,"
        " Lauf TEXT, AK TEXT, Leistung TEXT, Platz TEXT, AKPlatz TEXT, Wettkampf TEXT, Ort TEXT,"
        " Datum TEXT, TagDD TEXT, JahrYY TEXT);",
        n, [](int i) {
            // Race and age class both come from i % 10, so a race holds one class. Athlete 1234 is
            // in race R4, "Lauf 5 km", class M40, with time 0:46:34, Platz 124 and AKPlatz 13.
            const int race = i % 10;
            return QStringList {QStringLiteral("R%1").arg(race),
                                QStringLiteral("A%1").arg(i),
                                QStringLiteral("Läufer%1").arg(i),
                                QStringLiteral("Vorname%1").arg(i),
                                QStringLiteral("Verein %1").arg(i % 37),
                                QStringLiteral("Lauf %1 km").arg(race + 1),
                                QStringLiteral("M%1").arg(20 + 5 * (i % 10)),
                                QStringLiteral("0:%1:%2").arg(30 + i % 29).arg(i % 60, 2, 10, QLatin1Char('0')),
                                QString::number(i / 10 + 1),
                                QString::number(i / 100 + 1),
                                QStringLiteral("Lindenhainer Herbstlauf"),
                                QStringLiteral("Lindenhain"),
                                QStringLiteral("18.10.2026")};
        });
}

int runOne(int n)
{
    QTextStream out(stdout);
    // The folder is deleted with this object, so the PDF's size has to be read before runOne
    // returns.
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::copySampleTemplate(dir.path())) {
        out << "sample project not found beside the program: " << bench::sampleTemplatesDir() << "\n";
        return 1;
    }
    BenchHost host;
    host.templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
    host.resultsPath = dir.filePath(QStringLiteral("Results.abs"));
    if (!makeResults(host.resultsPath, n)) {
        out << "cannot build the results file\n";
        return 1;
    }

    DataCore core;
    CommandGate gate;
    OutputCommands commands(core, host, gate);
    ReportDevices devices;
    core.Reports.SetOutputDevices(&devices);

    QElapsedTimer clock;
    // Stays -1 in the printed line if no preview is shown.
    qint64 previewStands = -1;
    int previewPages = 0;
    ReportDocument document;
    // The hook is a static member and captures locals of this function by reference, so it must be
    // cleared before they go out of scope.
    ReportPreview::shownHook = [&](QDialog &preview) {
        // Read first, so that copying the document below counts in the command's end but not in
        // the preview's time.
        previewStands = clock.elapsed();
        if (auto *p = qobject_cast<ReportPreview *>(&preview)) {
            previewPages = p->PageCount();
            document = p->Document();   // written to a PDF file below
        }
        // Nobody is there to close the preview. Queuing the close lets the caller of the hook
        // finish first, and with the preview as context object the call is dropped if the dialog
        // is already gone.
        QTimer::singleShot(0, &preview, &QDialog::reject);
    };
    clock.start();
    commands.RunCommandOrDefer(OutputKind::Print);
    const qint64 commandEnds = clock.elapsed();
    ReportPreview::shownHook = nullptr;

    const QString pdf = dir.filePath(QStringLiteral("Urkunden.pdf"));
    clock.restart();
    core.PdfInfo.Render(document, pdf);
    // At least 1 ms, because the rate below divides by it: 5,000 pages in 2,000 ms give 2,500
    // pages/s.
    const qint64 pdfMs = std::max<qint64>(1, clock.elapsed());

    out << QStringLiteral("%1 athletes: preview stands after %2 ms (%3 pages; command ends after %4 ms)\n")
               .arg(n)
               .arg(previewStands)
               .arg(previewPages)
               .arg(commandEnds);
    out << QStringLiteral("%1 athletes: PDF of %2 pages in %3 ms = %4 pages/s, %5 MB\n")
               .arg(n)
               .arg(document.pages.size())
               .arg(pdfMs)
               .arg(document.pages.size() * 1000.0 / pdfMs, 0, 'f', 0)
               .arg(QFileInfo(pdf).size() / 1e6, 0, 'f', 1);
    // Read last, so the peak covers the preview, the document kept from it and the writing of the
    // PDF.
    out << QStringLiteral("%1 athletes: peak memory %2 MB\n").arg(n).arg(bench::peakMemoryMb(), 0, 'f', 0);
    return 0;
}

}   // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, whose constructor chooses the platform plugin.
    bench::useOffscreenUnlessChosen();
    QApplication app(argc, argv);
    if (argc > 1)
        return runOne(QString::fromLocal8Bit(argv[1]).toInt());

    std::printf("Targets: preview within 2 s of the click for 5,000; peak memory under 300 MB for 5,000;"
                " at least 100 PDF pages per second.\n");
    // The child writes straight to the same output, so the targets must leave this process's
    // buffer first to stand above its figures.
    std::fflush(stdout);
    int result = 0;
    for (int n : {1000, 5000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(n)});
        // Waits without a time limit, so the two sizes run one after the other and don't compete
        // for the processor.
        child.waitForFinished(-1);
        // A failed size makes the whole result nonzero, yet the next size still runs.
        result |= child.exitCode();
    }
    return result;
}
