// Results import: time and peak memory, each import in a process of its own (so that its
// peak is its own), against the limits of the import and against sqlite3's own .import of
// the same file.
//
//   - CSV exports of 50,000 and 500,000 athletes (two races, quoted club names, places
//     written "1.", a few non-finishers) and one of 100 MB, each also given to sqlite3, best of
//     three for both;
//   - the largest workbook it makes: an Excel file of 500,000 rows with shared strings;
//   - each kind of hostile file: deep nesting, a shared string in every cell, entities that
//     multiply text, a million empty shared strings, repeated rows, a worksheet that unpacks
//     to more than a gigabyte, a CSV line without an end.
//
//   - an export with birth years and sexes but no classes or places (50,000 rows), imported
//     with age classes, places from times and age-class places computed, best of three beside
//     sqlite3's .import of the same file.
//
//   ./build/bin/bench_import [rows]     (rows of the larger CSV; default 500,000)
//
// The child runs and sqlite3 inherit the cores the program may use: on a shared machine
// "taskset -c 2,3 ./build/bin/bench_import" gives figures that repeat.

#include "bench/BenchSupport.h"
#include "store/ResultsImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <quazip.h>
#include <quazipfile.h>

namespace {

const char *const CreateTable =
    "CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name VARCHAR(60), "
    "Vorname VARCHAR(60), Verein VARCHAR(80), Lauf VARCHAR(60), AK VARCHAR(10), "
    "Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), Wettkampf VARCHAR(80), "
    "Ort VARCHAR(60), Datum VARCHAR(10), TagDD VARCHAR(2), JahrYY VARCHAR(2));";

QByteArray timeText(int seconds)
{
    return QByteArray::number(seconds / 3600) + ':' + QByteArray::number(seconds / 60 % 60).rightJustified(2, '0') + ':'
        + QByteArray::number(seconds % 60).rightJustified(2, '0');
}

bool writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "Platz;Stnr.;Nachname;Vorname;Verein;Wettbewerb;AK;AK-Platz;Nettozeit;Bruttozeit\r\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const bool finished = i % 20 != 19;
        const QByteArray time = finished ? timeText(1800 + i / 4) : QByteArray();
        text += (finished ? n + '.' : QByteArray("DNF")) + ';' + n + ";M\xC3\xBCller" + n + ";J\xC3\xBCrgen;"
            + (i % 3 == 0 ? QByteArray("\"LG \"\"Sprint\"\"; W\xC3\xBCrzburg\"") : QByteArray("TSV Gr\xC3\xBCnwald"))
            + ';' + (i % 2 ? "Halbmarathon" : "10 km") + ";M40;" + QByteArray::number(i / 10 + 1) + ".;" + time + ';'
            + time + "\r\n";
        if (text.size() > (1 << 20)) {
            file.write(text);
            text.clear();
        }
    }
    return file.write(text) >= 0;
}

// A member written piece by piece.
struct Member
{
    QString name;
    std::function<void(QIODevice &)> write;
};

Member fixed(const QString &name, const QByteArray &bytes)
{
    return {name, [bytes](QIODevice &out) { out.write(bytes); }};
}

bool writeZip(const QString &path, const std::vector<Member> &members)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Member &member : members) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(member.name), nullptr, 0, Z_DEFLATED, 1))
            return false;
        member.write(file);
        file.close();
    }
    zip.close();
    return true;
}

const QByteArray Header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>Zeit</t></is></c></row>";

bool writeWorkbook(const QString &path, const std::function<void(QIODevice &)> &rows,
                   const QByteArray &shared = QByteArray(), const QByteArray &prolog = QByteArray())
{
    std::vector<Member> members = {
        fixed(QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"),
        fixed(QStringLiteral("xl/_rels/workbook.xml.rels"),
              "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
        {QStringLiteral("xl/worksheets/sheet1.xml"), [&](QIODevice &out) {
             out.write(prolog + "<worksheet><sheetData>" + Header);
             rows(out);
             out.write("</sheetData></worksheet>");
         }}};
    if (!shared.isEmpty())
        members.push_back(fixed(QStringLiteral("xl/sharedStrings.xml"), shared));
    return writeZip(path, members);
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

// The largest workbook: 500,000 rows, names and clubs as shared strings.
bool writeLargeWorkbook(const QString &path)
{
    QByteArray shared = "<sst><si><t>TSV Gr\xC3\xBCnwald</t></si><si><t>10 km</t></si>";
    for (int i = 0; i < 1000; ++i)
        shared += "<si><t>M\xC3\xBCller" + QByteArray::number(i) + "</t></si>";
    shared += "</sst>";
    return writeWorkbook(
        path,
        [](QIODevice &out) {
            QByteArray text;
            for (int r = 2; r < 500002; ++r) {
                const QByteArray n = QByteArray::number(r);
                text += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + QByteArray::number(2 + r % 1000)
                    + "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>" + timeText(1800 + r / 4)
                    + "</t></is></c><c r=\"C" + n + "\" t=\"s\"><v>0</v></c><c r=\"D" + n
                    + "\" t=\"s\"><v>1</v></c><c r=\"E" + n + "\"><v>" + QByteArray::number(r - 1) + "</v></c></row>";
                if (text.size() > (1 << 20)) {
                    out.write(text);
                    text.clear();
                }
            }
            out.write(text);
        },
        shared);
}

struct Input
{
    const char *what;
    QString file;
    std::function<bool(const QString &)> make;
    bool sqlite = false;   // also timed with sqlite3's .import
};

// One import in a child process: its time, its peak memory and its outcome.
struct Outcome
{
    double ms = 0;
    double peakMb = 0;
    QString text;
};

Outcome importInChild(const QString &file, const QString &results)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), file, results});
    child.waitForFinished(-1);
    const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u'\t');
    Outcome outcome;
    if (parts.size() >= 3) {
        outcome.ms = parts[0].toDouble();
        outcome.peakMb = parts[1].toDouble();
        outcome.text = parts[2];
    } else {
        outcome.text = QStringLiteral("(kein Ergebnis, Exit-Code %1)").arg(child.exitCode());
    }
    return outcome;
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

// The peak resident memory of this process image in MB (VmHWM: unlike getrusage's figure,
// it does not start from the parent's size at the fork).
double peakOfThisImageMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return bench::peakMemoryMb();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return bench::peakMemoryMb();
}

int child(const QString &file, const QString &results)
{
    ImportOptions options;
    options.file = file;
    options.replace = true;
    QElapsedTimer timer;
    timer.start();
    const ImportSummary summary = ResultsImport::Import(options, results);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const QString text = summary.Ok() ? summary.Text().left(60) : summary.error.left(110);
    std::printf("%.0f\t%.1f\t%s\n", ms, peakOfThisImageMb(), qPrintable(text));
    return 0;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 500000;
    QTemporaryDir dir;
    const QString results = dir.filePath(QStringLiteral("Results.abs"));
    if (!bench::writeRaceRecords(results, CreateTable, 0, [](int) { return QStringList(); }))
        return 1;
    const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    const QByteArray nested = repeated("<x>", 100000) + "Adler" + repeated("</x>", 100000);
    std::vector<Input> inputs = {
        {"CSV 50.000 Zeilen", path("50000.csv"), [](const QString &f) { return writeCsv(f, 50000); }, true},
        {"CSV groß", path("gross.csv"), [rows](const QString &f) { return writeCsv(f, rows); }, true},
        {"CSV 100 MB", path("100mb.csv"), [](const QString &f) { return writeCsv(f, 990000); }, true},
        {"Excel 500.000 Zeilen", path("gross.xlsx"), writeLargeWorkbook},
        {"tief verschachtelt", path("tief.xlsx"),
         [nested](const QString &f) {
             return writeWorkbook(f, [nested](QIODevice &out) {
                 out.write("<row r=\"2\"><c t=\"inlineStr\"><is><t>" + nested + "</t></is></c></row>");
             });
         }},
        {"geteilter Text in jeder Zelle", path("geteilt.xlsx"),
         [](const QString &f) {
             return writeWorkbook(
                 f,
                 [](QIODevice &out) {
                     for (int r = 2; r < 100000; ++r)
                         out.write("<row r=\"" + QByteArray::number(r) + "\"><c t=\"s\"><v>0</v></c></row>");
                 },
                 "<sst><si><t>" + QByteArray(100000, 'a') + "</t></si></sst>");
         }},
        {"Entitäten", path("entitaet.xlsx"),
         [](const QString &f) {
             return writeWorkbook(
                 f,
                 [](QIODevice &out) {
                     for (int r = 2; r < 1000; ++r)
                         out.write("<row r=\"" + QByteArray::number(r) + "\"><c t=\"inlineStr\"><is><t>"
                                   + repeated("&e;", 200) + "</t></is></c></row>");
                 },
                 QByteArray(),
                 "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e \"" + QByteArray(4000, 'b') + "\">]>");
         }},
        {"180 Mio. leere geteilte Texte", path("leer.xlsx"),
         [](const QString &f) {
             return writeWorkbook(
                 f, [](QIODevice &) {}, "<sst>" + repeated("<si/>", 3000000) + "</sst>");
         }},
        {"wiederholte Zeilen (ods)", path("wiederholt.ods"),
         [](const QString &f) {
             const QByteArray row =
                 "<table:table-row table:number-rows-repeated=\"100000\"><table:table-cell>"
                 "<text:p>Adler</text:p></table:table-cell><table:table-cell><text:p>0:30:00</text:p>"
                 "</table:table-cell></table:table-row>";
             return writeZip(
                 f,
                 {fixed(QStringLiteral("content.xml"),
                        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
                        "<office:body><office:spreadsheet><table:table><table:table-row><table:table-cell>"
                        "<text:p>Name</text:p></table:table-cell><table:table-cell><text:p>Zeit</text:p>"
                        "</table:table-cell></table:table-row>"
                            + repeated(row, 20)
                            + "</table:table></office:spreadsheet></office:body></office:document-content>")});
         }},
        {"entpackt über 1 GB", path("bombe.xlsx"),
         [](const QString &f) {
             return writeWorkbook(f, [](QIODevice &out) {
                 const QByteArray blanks(1 << 20, ' ');
                 for (int i = 0; i < 1100; ++i)
                     out.write(blanks);
             });
         }},
        {"CSV-Zeile ohne Ende (50 MB)", path("zeile.csv"),
         [](const QString &f) {
             QFile file(f);
             return file.open(QIODevice::WriteOnly) && file.write("Name;Zeit\n" + QByteArray(50 << 20, 'x')) > 0;
         }},
    };

    std::printf("%-32s %9s %9s %9s %9s  %s\n", "Datei", "MB", "ms", "Spitze MB", "x sqlite3", "Ergebnis");
    for (const Input &input : inputs) {
        if (!input.make(input.file)) {
            std::fprintf(stderr, "%s: cannot be written\n", input.what);
            return 1;
        }
        // Files also given to sqlite3: best of three for both, in turns, so that a busy machine
        // weighs on both alike; the peak is the highest of the three.
        const int rounds = input.sqlite ? 3 : 1;
        Outcome outcome;
        double sqliteMs = -1;
        for (int round = 0; round < rounds; ++round) {
            const Outcome run = importInChild(input.file, results);
            outcome.ms = round == 0 ? run.ms : qMin(outcome.ms, run.ms);
            outcome.peakMb = qMax(outcome.peakMb, run.peakMb);
            outcome.text = run.text;
            if (!input.sqlite)
                continue;
            const QString shellDatabase = dir.filePath(QStringLiteral("shell.db"));
            const double shell = double(sqliteShellImport(input.file, shellDatabase));
            QFile::remove(shellDatabase);
            if (shell > 0)
                sqliteMs = sqliteMs < 0 ? shell : qMin(sqliteMs, shell);
        }
        const QString ratio = sqliteMs > 0 ? QString::number(outcome.ms / sqliteMs, 'f', 2) : QStringLiteral("-");
        std::printf("%-32s %9.1f %9.0f %9.1f %9s  %s\n", input.what, double(QFile(input.file).size()) / 1e6, outcome.ms,
                    outcome.peakMb, qPrintable(ratio), qPrintable(outcome.text));
        QFile::remove(input.file);
    }
    std::printf("limits: below 1 GB for any file, below 200 MB for files under 10 MB, below 150 MB for 500,000 rows; "
                "within 3 x sqlite3's .import\n");

    // Computed age classes, places and age-class places beside sqlite3's .import of the same file.
    const int computedRows = 50000;
    QElapsedTimer timer;
    const QString birthCsv = dir.filePath(QStringLiteral("Jahrgaenge.csv"));
    {
        QFile file(birthCsv);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeBirthYearCsv(computedRows)) < 0)
            return 1;
    }
    ImportOptions computed;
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
