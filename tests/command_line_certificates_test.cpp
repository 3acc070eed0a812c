// The certificate outputs of the command line, end to end with the built executable and no
// display, on a copy of the sample project: --pdf for one athlete or one race (the pages of a
// whole-table run), --pdf-dir, the web export from the configured paths and with --out,
// --print on the PDF print queue of the test set-up, and an unknown athlete, race, file or
// printer ending with 1 and writing nothing.

#include "tests/support/PdfReadBack.h"
#include "tests/support/PrintQueue.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SampleProjectRun.h"
#include "tests/support/SqliteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using lbtest::ProgramRun;
using lbtest::runProgram;

namespace {

// Each page's words with their places, for comparing pages; and the words alone.
QStringList pageSignatures(const QString &pdf)
{
    // A word with its left and top edge at 72.4 and 99.6 becomes "word@72,100". Rounding lets tiny
    // shifts pass, while a word in another place makes the signatures differ.
    QStringList pages;
    for (const lbtest::PdfPageWords &words : lbtest::pdfWords(pdf)) {
        QStringList page;
        for (const lbtest::PdfWord &word : words)
            page << QStringLiteral("%1@%2,%3").arg(word.text).arg(qRound(word.xMin)).arg(qRound(word.yMin));
        pages << page.join(QLatin1Char(' '));
    }
    return pages;
}

// The words of a page are joined by single spaces, so a search for "Selin Özdemir" finds the two
// words when they follow each other.
QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    for (const lbtest::PdfPageWords &words : lbtest::pdfWords(pdf)) {
        QStringList page;
        for (const lbtest::PdfWord &word : words)
            page << word.text;
        pages << page.join(QLatin1Char(' '));
    }
    return pages;
}

using CertificateCommands = lbtest::SampleProjectRun;

// Prints one athlete, the whole table and one race to separate files, then looks for the smaller
// outputs among the pages of the whole one.
TEST_F(CertificateCommands, PdfOfOneAthleteOrOneRaceHoldsTheirPagesOfTheWholeTable)
{
    const QString one = path("Selin.pdf");
    const ProgramRun run = runProgram(withFiles({"--pdf", one, "--athlete", "A0102"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The closing line goes to standard output and the progress to standard error, so a script can
    // read the result without the progress in it.
    EXPECT_EQ(run.out, QStringLiteral("1 Urkunde nach %1 geschrieben\n").arg(QDir::toNativeSeparators(one)));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Urkunde 1 von 1"))) << run.err.toStdString();
    const QStringList texts = pageTexts(one);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Selin Özdemir"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("Brandt")));

    // A race's pages are those of the whole-table run, in its order.
    const QString all = path("Alle.pdf");
    const QString race = path("Volkslauf.pdf");
    ASSERT_EQ(runProgram(withFiles({"--pdf", all})).exitCode, 0);
    const ProgramRun raceRun = runProgram(withFiles({"--pdf", race, "--race", "5 km volkslauf"}));
    ASSERT_EQ(raceRun.exitCode, 0) << raceRun.err.toStdString();
    const QStringList whole = pageSignatures(all);
    const QStringList chosen = pageSignatures(race);
    // Fatal: with a wrong number of pages the comparison of the order below would say little.
    ASSERT_EQ(whole.size(), 12);
    ASSERT_EQ(chosen.size(), 5);
    // Each page must be found further on than the one before: places 3, 4 and 6 pass, 3 and 3 do
    // not. indexOf gives -1 for a page that is not there, which also fails, even for the first
    // page, because -1 is not greater than -1.
    int previous = -1;
    for (const QString &page : chosen) {
        const int inWhole = whole.indexOf(page);
        EXPECT_GT(inWhole, previous) << page.toStdString();
        previous = inWhole;
    }
    // value(0) gives an empty text when there is no page, so the check then fails instead of
    // reading past the end.
    EXPECT_TRUE(whole.contains(pageSignatures(one).value(0)));
}

// The athletes are named as A0205, then A0101, but the output lists A0101 first: the order on the
// command line does not carry over.
TEST_F(CertificateCommands, PdfDirWritesOneFilePerAthleteUnderTheWebExportNames)
{
    const QString folder = path("Einzeln");
    const ProgramRun run = runProgram(withFiles({"--pdf-dir", folder, "--athlete", "A0205", "--athlete", "A0101"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Hidden files are listed too, so a leftover with a leading dot would show up as an extra
    // entry.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList {"R01A0101.pdf", "R02A0205.pdf"}));
    // The summary comes first, then one path to a line. SkipEmptyParts drops the empty piece after
    // the last line break.
    EXPECT_EQ(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList {QStringLiteral("2 Urkunden nach %1 geschrieben").arg(QDir::toNativeSeparators(folder)),
                            QDir::toNativeSeparators(folder + QStringLiteral("/R01A0101.pdf")),
                            QDir::toNativeSeparators(folder + QStringLiteral("/R02A0205.pdf"))}));
    const struct
    {
        const char *file, *name;
    } expected[] = {{"R01A0101.pdf", "Jonas Brandt"}, {"R02A0205.pdf", "Sophie Groß"}};
    for (const auto &file : expected) {
        const QStringList texts = pageTexts(folder + QLatin1Char('/') + QLatin1String(file.file));
        ASSERT_EQ(texts.size(), 1) << file.file;
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(file.name))) << texts[0].toStdString();
    }
}

// The first run takes its paths from the settings alone. The second names an output folder and one
// athlete, and must leave the first export as it was.
TEST_F(CertificateCommands, WebExportOfTheSampleFromTheConfiguredPathsOrIntoOut)
{
    const QString configured = path("Web");
    {
        // The inner block matters: QSettings writes its values out when it is destroyed, so they
        // are in the file before the program starts.
        QSettings settings(lbtest::settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("Files/Template"), templateFile);
        settings.setValue(QStringLiteral("Files/Results"), results);
        settings.setValue(QStringLiteral("Files/WebOut"), configured);
    }
    const ProgramRun run = runProgram({QStringLiteral("--web-export")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("12 Urkunden in "))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Urkunde 12 von 12"))) << run.err.toStdString();
    QFile page(configured + QStringLiteral("/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    const QStringList pdfs = QDir(configured + QStringLiteral("/PDF")).entryList(QDir::Files | QDir::Hidden);
    // Twelve files, each named in the page and each with a single page: no certificate is missing
    // from the list, and none shares a file with another.
    EXPECT_EQ(pdfs.size(), 12) << pdfs.join(' ').toStdString();
    for (const QString &pdf : pdfs) {
        EXPECT_TRUE(html.contains(pdf)) << pdf.toStdString();
        EXPECT_EQ(pageTexts(configured + QStringLiteral("/PDF/") + pdf).size(), 1) << pdf.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(configured + QStringLiteral("/index_htm_files/style.css")));

    // One athlete into another folder; the configured one stays as it was.
    const QString out = path("Nachtrag");
    // --out takes the place of the configured folder for this run; the template and the results
    // still come from the settings.
    const ProgramRun one = runProgram({"--web-export", "--out", out, "--athlete", "A0203"});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(QDir(out + QStringLiteral("/PDF")).entryList(QDir::Files | QDir::Hidden), (QStringList {"R02A0203.pdf"}));
    QFile onePage(out + QStringLiteral("/index.htm"));
    ASSERT_TRUE(onePage.open(QIODevice::ReadOnly));
    const QString oneHtml = QString::fromUtf8(onePage.readAll());
    EXPECT_TRUE(oneHtml.contains(QStringLiteral("Fuchs")));
    // The new page lists the chosen athlete alone and not the whole table.
    EXPECT_FALSE(oneHtml.contains(QStringLiteral("Brandt")));
    // Still twelve files in the configured folder, so the run with --out has removed nothing
    // there.
    EXPECT_EQ(QDir(configured + QStringLiteral("/PDF")).entryList(QDir::Files | QDir::Hidden).size(), 12);
}

// Each case must end with 1, give its reason on standard error, print nothing on standard output
// and leave no file or folder behind.
TEST_F(CertificateCommands, UnknownAthleteRaceFileOrPrinterEndsWithOneAndWritesNothing)
{
    const QString pdf = path("Urkunden.pdf");
    const QString folder = path("Einzeln");
    const QString web = path("Web");
    const QString missing = path("Fehlt.abs");
    struct Case
    {
        QStringList arguments;
        QString reason;
    };
    // In the first case a known athlete stands beside an unknown one: the whole run is refused,
    // not just the unknown part. The two cases with a missing file pass --template and --results
    // themselves instead of through withFiles.
    const std::vector<Case> cases = {
        {withFiles({"--pdf", pdf, "--athlete", "A0101", "--athlete", "A9999"}),
         "Startnummer A9999 ist nicht in den Ergebnissen."},
        {withFiles({"--pdf-dir", folder, "--race", "Marathon"}), "Der Lauf \"Marathon\" ist nicht in den Ergebnissen."},
        {withFiles({"--web-export", "--out", web, "--athlete", "A9999"}),
         "Startnummer A9999 ist nicht in den Ergebnissen."},
        {{"--pdf", pdf, "--template", missing, "--results", results},
         QStringLiteral("Die Urkundenvorlage \"%1\" gibt es nicht.").arg(QDir::toNativeSeparators(missing))},
        {{"--web-export", "--out", web, "--template", templateFile, "--results", missing},
         QStringLiteral("Die Ergebnisdatei \"%1\" gibt es nicht.").arg(QDir::toNativeSeparators(missing))},
        {withFiles({"--print", "--printer", "Kein Drucker"}), "Den Drucker \"Kein Drucker\" gibt es nicht."},
    };
    for (const Case &c : cases) {
        // Adds the arguments to each failure message, since the checks below are the same for all
        // cases.
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        // The missing input file is checked as well: SQLite creates a file that is not there when
        // it is opened in the default way, and a wrong path must not leave an empty database
        // behind.
        for (const QString &written : {pdf, folder, web, missing})
            EXPECT_FALSE(QFileInfo::exists(written)) << written.toStdString();
    }
}

// Both failures start with the same general sentence; the line after it tells them apart.
TEST_F(CertificateCommands, AnEmptyTableAndALockedFileEachGetTheirOwnReason)
{
    const QString pdf = path("Urkunden.pdf");
    const QString opened = QStringLiteral("Template oder/und Ergebnisse können nicht geöffnet werden.");

    // The rows go but the table stays, so the file still opens and the reason has to be that it
    // holds no results.
    lbtest::runSqlite(results, QStringLiteral("DELETE FROM RaceRecords;"));
    const ProgramRun empty = runProgram(withFiles({"--pdf", pdf}));
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.contains(
        opened + u'\n'
        + QStringLiteral("Die Ergebnisdatei %1 enthält keine Ergebnisse.").arg(QDir::toNativeSeparators(results))))
        << empty.err.toStdString();

    // Another program holds the file (for longer than the program waits for it).
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(results).constData(), &db), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once, without waiting for a first write. It is held until
    // the ROLLBACK, so that has to come after the program has ended.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ProgramRun locked = runProgram(withFiles({"--pdf", pdf}));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(locked.exitCode, 1);
    // The table is still empty at this point, so the lock must be reported rather than the lack of
    // results.
    EXPECT_TRUE(locked.err.contains(opened + u'\n')) << locked.err.toStdString();
    EXPECT_TRUE(
        locked.err.contains(QStringLiteral("Die Datei wird gerade von einem anderen Programm benutzt (gesperrt)")))
        << locked.err.toStdString();
    // SQLite's own English text must not reach the user beside the German one.
    EXPECT_FALSE(locked.err.contains(QStringLiteral("database is locked"))) << locked.err.toStdString();
    // Both runs were given this path, so one check at the end covers both.
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

// --- the PDF print queue of the test set-up (tools/start-print-queue.sh) ------------------

const QString kQueue = lbtest::PdfQueue;

// lpstat ends with 0 when it knows the queue. If lpstat cannot be started or does not end within
// ten seconds, the answer is false too.
bool queueThere()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), kQueue});
    return lpstat.waitForFinished(10000) && lpstat.exitCode() == 0;
}

// A new PDF of the queue, written completely, that shows the text; empty when none came
// within two minutes.
QString waitForJobWith(const QHash<QString, qint64> &before, const QString &text)
{
    // before is the list of spool files taken ahead of the print, so older files do not count.
    // Searching for the text tells this job from others that reach the queue in the same time.
    return lbtest::waitForSpooledPdf(before, [&text](const QString &pdf) {
        return lbtest::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).contains(text);
    });
}

// Prints one certificate through the real print system and reads the PDF that the queue makes of
// it.
TEST_F(CertificateCommands, PrintReachesTheNamedQueue)
{
    // A missing scheduler is a failure for root, who could have started it with the script, and a
    // skipped test for other users.
    if (!lbtest::printSchedulerAnswers()) {
        if (geteuid() == 0)
            FAIL() << "no CUPS scheduler answers: tools/start-print-queue.sh did not start it";
        GTEST_SKIP() << "no CUPS scheduler answers; run tools/start-print-queue.sh as root";
    }
    // Checked separately from the scheduler, which can be running without having this queue.
    ASSERT_TRUE(queueThere()) << "the queue " << kQueue.toStdString()
                              << " is missing: run tools/start-print-queue.sh as root";

    // A name no other print of the machine shows.
    const QString name = QStringLiteral("Probedruck%1").arg(QCoreApplication::applicationPid());
    // The process id makes the name differ from that of other test runs going on at the same time.
    // Just the Name column changes, so the first name Katrin stays and is checked at the end.
    lbtest::runSqlite(results,
                      QStringLiteral("UPDATE RaceRecords SET Name = '%1' WHERE AthleteID = 'A0104'").arg(name));
    // Taken before the print starts. Taken later, it could already hold the new file, and the wait
    // would then pass over it.
    const QHash<QString, qint64> before = lbtest::spoolFiles();
    const ProgramRun run = runProgram(withFiles({"--print", "--printer", kQueue, "--athlete", "A0104"}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("1 Urkunde an den Drucker %1 geschickt\n").arg(kQueue));

    // An exit code of 0 means that the job was handed to the queue. The PDF is made after that, so
    // the test has to wait for it.
    const QString output = waitForJobWith(before, name);
    ASSERT_FALSE(output.isEmpty()) << "the queue produced no PDF with " << name.toStdString() << " within 120 s";
    const QStringList texts = pageTexts(output);
    // One athlete was chosen, so the job must have exactly one page, with no blank page after it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Katrin ") + name)) << texts[0].toStdString();
}

}   // namespace
