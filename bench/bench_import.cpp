// Results import throughput: a CSV export of 50,000 athletes (two races, quoted club names,
// places written "1.", a few non-finishers) read and written into a results file. Prints the
// time of the preview (reading the whole file), of an import that replaces the rows of an
// empty file, and of one that adds to a file already holding them, with rows per second.
// Then an export with birth years and sexes but no classes or places, imported with age
// classes, places from times and age-class places computed, beside sqlite3's own ".import"
// of the same file into a fresh database, measured in the same run.
//
//   ./build/bin/bench_import [rows]

#include "bench/BenchSupport.h"
#include "store/ResultsImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

// Birth year and sex instead of an age class, times but no places.
QByteArray makeBirthYearCsv(int rows)
{
    QByteArray text = "Stnr;Name;Vorname;Jg.;m/w;Verein;Wettbewerb;Zeit [h:mm:ss]\r\n";
    text.reserve(qsizetype(rows) * 70);
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const int seconds = 1800 + (i * 7919) % 5400;
        const QByteArray time = QByteArray::number(seconds / 3600) + ':'
            + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':'
            + QByteArray::number(seconds % 60).rightJustified(2, '0');
        text += n + ";M\xC3\xBCller" + n + ";J\xC3\xBCrgen;" + QByteArray::number(1940 + i % 70) + ';'
            + (i % 2 ? "w" : "m") + ";TSV Gr\xC3\xBCnwald;" + (i % 3 ? "Halbmarathon" : "10 km") + ';' + time + "\r\n";
    }
    return text;
}

// Milliseconds sqlite3's shell takes to ".import" csv into a fresh database; -1 without it.
qint64 sqliteShellImport(const QString &csv, const QString &database)
{
    QProcess shell;
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sqlite3"), {database});
    if (!shell.waitForStarted())
        return -1;
    shell.write(QStringLiteral(".mode csv\n.separator ;\n.import '%1' RaceRecords\n.quit\n").arg(csv).toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(600000) || shell.exitCode() != 0)
        return -1;
    return timer.elapsed();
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

    const QString birthCsv = dir.filePath(QStringLiteral("Jahrgaenge.csv"));
    {
        QFile file(birthCsv);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeBirthYearCsv(rows)) < 0)
            return 1;
    }
    ImportOptions computed = options;
    computed.file = birthCsv;
    computed.replace = true;
    timer.restart();
    const ImportSummary plain = ResultsImport::Import(computed, results);
    std::printf("the same file imported without computations:                   %5lld ms (%s)\n",
                static_cast<long long>(timer.elapsed()), qPrintable(plain.Text()));
    computed.computeAgeClasses = true;
    computed.ageClassTable = AgeClassTable::Preset();
    computed.computePlacesFromTime = true;
    computed.computeAgeClassPlaces = true;
    // Best of three for both, in turns, so that a busy machine weighs on both alike.
    qint64 computedMs = -1;
    qint64 shellMs = -1;
    QString computedText;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        const ImportSummary summary = ResultsImport::Import(computed, results);
        const qint64 ms = timer.elapsed();
        if (!summary.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(summary.error));
            return 1;
        }
        computedText = summary.Text();
        computedMs = computedMs < 0 ? ms : qMin(computedMs, ms);
        const QString database = dir.filePath(QStringLiteral("shell%1.db").arg(round));
        const qint64 shell = sqliteShellImport(birthCsv, database);
        QFile::remove(database);
        if (shell >= 0)
            shellMs = shellMs < 0 ? shell : qMin(shellMs, shell);
    }
    std::printf("import with age classes, places and age-class places computed: %5lld ms (best of 3; %s)\n",
                static_cast<long long>(computedMs), qPrintable(computedText));
    if (shellMs < 0) {
        std::printf("sqlite3 .import of the same file: sqlite3 not found or failed\n");
        return 0;
    }
    std::printf("sqlite3 .import of the same file:                              %5lld ms (best of 3)\n",
                static_cast<long long>(shellMs));
    std::printf("ratio: %.2f (target: at most 4)\n", shellMs > 0 ? double(computedMs) / double(shellMs) : 0.0);
    return 0;
}
