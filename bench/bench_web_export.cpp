// Times the web export of the shipped sample project for 100, 1,000 and 5,000 athletes:
// the whole command (opening, layout, one PDF per athlete, index.htm), as the button runs it.
//
//   ./build/bin/bench_web_export [--out FOLDER] [athletes ...]
//
// With --out the exports stay in FOLDER (Export<athletes>) to be looked at; the size 0
// exports the sample project's own results unchanged (name it first: the other sizes
// replace them).

#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/OutputHost.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/UserMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

namespace {

class BenchHost : public OutputHost
{
public:
    QString templatePath, resultsPath, webOutDir;
    int steps = 0;
    QStringList t, o;

    QString TemplatePath() const override { return templatePath; }
    QString ResultsPath() const override { return resultsPath; }
    QString WebOutDir() const override { return webOutDir; }
    bool ShowPrintPreview() const override { return false; }
    bool ShowFieldNames() const override { return false; }
    QString PrinterName() const override { return QString(); }
    void ProgressStart(int) override { steps = 0; }
    void ProgressStep() override { ++steps; }
    void ProgressStop() override {}
    QStringList &TemplateLines() override { return t; }
    QStringList &OutputLines() override { return o; }
};

// Fills the results file with athletes in ten races.
bool fillResults(const QString &file, int athletes)
{
    return bench::writeRaceRecords(file, "DELETE FROM RaceRecords;", athletes, [](int i) {
        const int race = i % 10;
        return QStringList {QStringLiteral("R%1").arg(race, 2, 10, QLatin1Char('0')),
                            QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')),
                            QStringLiteral("Müller-%1").arg(i),
                            QStringLiteral("Jürgen"),
                            QStringLiteral("LG Lindenhain & Söhne"),
                            QStringLiteral("%1 km Lauf").arg(race + 5),
                            QLatin1String(i % 2 ? "M40" : "W35"),
                            QStringLiteral("0:%1:%2").arg(30 + i % 29).arg(i % 60, 2, 10, QLatin1Char('0')),
                            QString::number(i / 10 + 1),
                            QString::number(i / 20 + 1),
                            QStringLiteral("Lindenhainer Herbstlauf"),
                            QStringLiteral("Lindenhain"),
                            QStringLiteral("18.10.2026")};
    });
}

}   // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    QList<int> sizes;
    QString outFolder;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            outFolder = QDir(args[++i]).absolutePath();
        else
            sizes << args[i].toInt();
    }
    if (sizes.isEmpty())
        sizes = {100, 1000, 5000};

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

    out << "web export, " << QThread::idealThreadCount() << " cores\n";
    out << "athletes   total ms   ms per athlete\n";
    for (int athletes : sizes) {
        if (athletes < 0
            || (athletes > 0 && !fillResults(project + QStringLiteral("/Results/Results.abs"), athletes))) {
            out << "cannot prepare " << athletes << " athletes\n";
            return 1;
        }
        TDataCore core;
        BenchHost host;
        TCommandGate gate;
        TOutputCommands commands(core, host, gate);
        host.templatePath = project + QStringLiteral("/Templates/UTemplate001.abs");
        host.resultsPath = project + QStringLiteral("/Results/Results.abs");
        host.webOutDir = workDir + QStringLiteral("/Export%1").arg(athletes);

        QElapsedTimer timer;
        timer.start();
        try {
            commands.RunCommand(TOutputCommands::TagWebExport);
        } catch (const ELorbeerblatt &e) {
            out << "export failed: " << e.message() << "\n";
            return 1;
        }
        const qint64 ms = timer.elapsed();
        if (athletes == 0)
            athletes = host.steps;   // the sample's own results
        const int written = QDir(host.webOutDir + QStringLiteral("/PDF")).entryList(QDir::Files).size();
        out << qSetFieldWidth(8) << athletes << qSetFieldWidth(11) << ms << qSetFieldWidth(17)
            << QString::number(double(ms) / athletes, 'f', 2) << qSetFieldWidth(0);
        if (written != athletes || host.steps != athletes)
            out << "   (" << written << " PDFs, " << host.steps << " steps!)";
        out << "\n";
        out.flush();
    }
    return 0;
}
