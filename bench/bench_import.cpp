// Results import throughput: a CSV export of 50,000 athletes (two races, quoted club names,
// places written "1.", a few non-finishers) read and written into a results file. Prints the
// time of the preview (reading the whole file), of an import that replaces the rows of an
// empty file, and of one that adds to a file already holding them, with rows per second.
//
//   ./build/bin/bench_import [rows]

#include "bench/BenchSupport.h"
#include "store/ResultsImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray makeCsv(int rows)
{
    QByteArray text = "Platz;Stnr.;Nachname;Vorname;Verein;Wettbewerb;AK;AK-Platz;Nettozeit;Bruttozeit\r\n";
    text.reserve(qsizetype(rows) * 110);
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const bool finished = i % 20 != 19;
        const int seconds = 1800 + i / 4;
        const QByteArray time = QByteArray::number(seconds / 3600) + ':'
            + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':'
            + QByteArray::number(seconds % 60).rightJustified(2, '0');
        text += (finished ? n + '.' : QByteArray("DNF")) + ';' + n + ";M\xC3\xBCller" + n + ";J\xC3\xBCrgen;"
            + (i % 3 == 0 ? QByteArray("\"LG \"\"Sprint\"\"; W\xC3\xBCrzburg\"") : QByteArray("TSV Gr\xC3\xBCnwald"))
            + ';' + (i % 2 ? "Halbmarathon" : "10 km") + ";M40;" + QByteArray::number(i / 10 + 1) + ".;"
            + (finished ? time : QByteArray()) + ';' + (finished ? time : QByteArray()) + "\r\n";
    }
    return text;
}

double rowsPerSecond(int rows, qint64 ms)
{
    return ms > 0 ? rows * 1000.0 / double(ms) : 0;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 50000;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("Ergebnisse.csv"));
    const QString results = dir.filePath(QStringLiteral("Results.abs"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeCsv(rows)) < 0)
            return 1;
    }
    if (!bench::writeRaceRecords(
            results,
            "CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name VARCHAR(60), "
            "Vorname VARCHAR(60), Verein VARCHAR(80), Lauf VARCHAR(60), AK VARCHAR(10), "
            "Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), Wettkampf VARCHAR(80), "
            "Ort VARCHAR(60), Datum VARCHAR(10), TagDD VARCHAR(2), JahrYY VARCHAR(2));",
            0, [](int) { return QStringList(); }))
        return 1;
    std::printf("CSV of %d rows, %.1f MB\n", rows, double(QFile(csv).size()) / 1e6);

    ImportOptions options;
    options.file = csv;
    options.wettkampf = QStringLiteral("Herbstlauf");
    options.ort = QStringLiteral("Lindenhain");
    options.datum = QStringLiteral("18.10.2026");

    QElapsedTimer timer;
    timer.start();
    const ImportPreview preview = ResultsImport::Preview(options);
    const qint64 previewMs = timer.elapsed();
    std::printf("preview (whole file read, %d rows):  %5lld ms\n", preview.rowCount, static_cast<long long>(previewMs));

    for (const bool replace : {true, false}) {
        options.replace = replace;
        timer.restart();
        const ImportSummary summary = ResultsImport::Import(options, results);
        const qint64 ms = timer.elapsed();
        if (!summary.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(summary.error));
            return 1;
        }
        std::printf("import, %s: %5lld ms, %8.0f rows/s (%s)\n", replace ? "replacing   " : "adding      ",
                    static_cast<long long>(ms), rowsPerSecond(rows, ms), qPrintable(summary.Text()));
    }
    std::printf("target: %d rows imported in under 1 s\n", rows);
    return 0;
}
