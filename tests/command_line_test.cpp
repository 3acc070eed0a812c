// The command line, end to end with the built executable and no display: help and version,
// the import with its exit codes (0 imported, 1 nothing imported, 2 wrong usage, also for
// the options of the certificate outputs), the configured results file by default, and an
// import while the results file is locked for a moment or a copy of the program with
// windows runs.
//
// The test main gives this process (and so every child) private settings and runtime folders.

#include "app/MainWindow.h"
#include "store/RegistrySettings.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using lbtest::ProgramRun;
using lbtest::querySqlite;
using lbtest::runProgram;

namespace {

// The whole content, for comparing a file before and after a run. A file that cannot be opened
// gives an empty array, just like an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds the settings file by the same key mapping as the program, so that what a test writes here
// is what the started program reads.
QString settingsFile()
{
    return RegistrySettings::SettingsFileFor(MainWindow::IniBaseKey() + QStringLiteral("\\Files"));
}

// Gives each test an empty results file and a CSV file with two finishers and one athlete without
// a time. The program runs as a separate process, so the tests judge it by exit code, output and
// the files it leaves.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A results file configured by an earlier test would otherwise be the default of this one.
        QFile::remove(settingsFile());
        results = lbtest::makeResultsFile(dir.path(), {});
        csv = dir.filePath(QStringLiteral("Ergebnisse.csv"));
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The place is written as "1." and must arrive as 1. The third row has DNF as its place
        // and no time, so it is skipped unless non-finishers are asked for. The file is closed,
        // and so written out, when SetUp returns.
        file.write("Platz;Startnummer;Name;Vorname;Zeit\n1.;7;Adler;Anna;0:30:00\n2.;8;Biber;Bernd;0:31:00\n"
                   "DNF;9;Dachs;Doris;\n");
    }
    void TearDown() override { QFile::remove(settingsFile()); }

    // COUNT(*) gives one row even for an empty table, so the first cell is there to read.
    int rowCount(const QString &file)
    {
        return querySqlite(file, QStringLiteral("SELECT COUNT(*) FROM RaceRecords"))[0][0].toInt();
    }

    QTemporaryDir dir;
    QString results;
    QString csv;
};

TEST_F(CommandLineTest, HelpAndVersionWithoutDisplay)
{
    const ProgramRun help = runProgram({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    // Looks for the names of the options only; the wording of the help may change freely.
    for (const char *option : {"--import",
                               "--replace",
                               "--results",
                               "--include-nonfinishers",
                               "--event",
                               "--place",
                               "--date",
                               "--version",
                               "--pdf",
                               "--pdf-dir",
                               "--web-export",
                               "--out",
                               "--print",
                               "--printer",
                               "--athlete",
                               "--race",
                               "--template",
                               "--map",
                               "--dry-run",
                               "--age-classes",
                               "--age-class-table",
                               "--age-class-places",
                               "--places-from-time",
                               "--ak-as-text"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;

    const ProgramRun version = runProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    // Only the start is compared, so a new version number needs no change here.
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("Lorbeerblatt "))) << version.out.toStdString();
}

TEST_F(CommandLineTest, ImportPrintsTheSummaryAndEndsWithZero)
{
    const ProgramRun run =
        runProgram({QStringLiteral("--import"), csv, QStringLiteral("--results"), results, QStringLiteral("--event"),
                    QStringLiteral("Stadtlauf"), QStringLiteral("--place"), QStringLiteral("Lindenhain"),
                    QStringLiteral("--date"), QStringLiteral("03.10.2026")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The whole output is compared, so an additional line or a column matched differently fails
    // the test. The skipped athlete is the one without a time.
    EXPECT_EQ(run.out,
              QStringLiteral("2 Teilnehmer importiert, 1 übersprungen (1 ohne Zeit)\n"
                             "Spalten: Startnr. ← „Startnummer“, Name ← „Name“, Vorname ← „Vorname“, "
                             "Leistung ← „Zeit“, Platz ← „Platz“\n"));
    EXPECT_EQ(run.err, QString());
    // Besides the date itself, its day and the last two digits of its year have columns of their
    // own: 03 and 26.
    EXPECT_EQ(querySqlite(results,
                          QStringLiteral("SELECT AthleteID, Platz, Wettkampf, Ort, Datum, TagDD, JahrYY FROM "
                                         "RaceRecords ORDER BY rowid")),
              (std::vector<QStringList> {
                  {"7", "1", "Stadtlauf", "Lindenhain", "03.10.2026", "03", "26"},
                  {"8", "2", "Stadtlauf", "Lindenhain", "03.10.2026", "03", "26"},
              }));

    // Added a second time, with the non-finisher; then replaced.
    EXPECT_EQ(runProgram({QStringLiteral("--import"), csv, QStringLiteral("--results"), results,
                          QStringLiteral("--include-nonfinishers")})
                  .exitCode,
              0);
    // The second import adds to the first without looking for duplicates: 2 rows, then all 3 with
    // the non-finisher, make 5.
    EXPECT_EQ(rowCount(results), 5);
    const ProgramRun replaced = runProgram(
        {QStringLiteral("--import"), csv, QStringLiteral("--results"), results, QStringLiteral("--replace")});
    EXPECT_EQ(replaced.exitCode, 0);
    // The five rows are gone and the two finishers are in their place; this run did not ask for
    // non-finishers.
    EXPECT_EQ(rowCount(results), 2);
}

TEST_F(CommandLineTest, NothingImportedEndsWithOneAndLeavesTheResults)
{
    // Both inputs are run with --replace, so a program that emptied the table before it had read
    // its input would be noticed by this comparison.
    const QByteArray before = fileBytes(results);
    const QString noName = dir.filePath(QStringLiteral("ohne.csv"));
    QFile file(noName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A time and a place but no name column, which is not enough for an import.
    file.write("Zeit;Platz\n0:30:00;1\n");
    // Closed here so that the text is on disk before the program opens the file.
    file.close();
    // The first input does not exist, the second exists but cannot be used; both have to end in
    // the same way.
    for (const QString &input : {dir.filePath(QStringLiteral("fehlt.csv")), noName}) {
        const ProgramRun run = runProgram(
            {QStringLiteral("--import"), input, QStringLiteral("--results"), results, QStringLiteral("--replace")});
        EXPECT_EQ(run.exitCode, 1) << input.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        // Case is ignored because the phrase may begin a sentence or stand within one.
        EXPECT_TRUE(run.err.contains(QStringLiteral("nichts wurde importiert"), Qt::CaseInsensitive))
            << run.err.toStdString();
        EXPECT_EQ(fileBytes(results), before);
    }
    // A results file that does not exist is an error: it is not created on the way.
    const ProgramRun missingResults =
        runProgram({QStringLiteral("--import"), csv, QStringLiteral("--results"), dir.filePath("Fehlt.abs")});
    EXPECT_EQ(missingResults.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("Fehlt.abs")));
}

TEST_F(CommandLineTest, WrongUsageEndsWithTwo)
{
    const QByteArray before = fileBytes(results);
    const QString pdf = dir.filePath(QStringLiteral("Urkunden.pdf"));
    const QString out = dir.filePath(QStringLiteral("Web"));
    // Each entry is one complete command line. The first ones lack an action or a value, name an
    // unknown option, give a day February does not have or add a stray argument. A value of one
    // blank counts as empty, as the entry with --athlete shows.
    const std::vector<QStringList> wrong = {
        {QStringLiteral("--replace")},
        {QStringLiteral("--import")},
        {QStringLiteral("--unbekannt")},
        {QStringLiteral("--results"), results},
        {QStringLiteral("--import"), csv, QStringLiteral("--results"), results, QStringLiteral("--date"),
         QStringLiteral("31.02.2026")},
        {QStringLiteral("--import"), csv, QStringLiteral("zuviel")},
        // Two actions; an option without its action; a value missing or empty.
        {QStringLiteral("--pdf"), pdf, QStringLiteral("--print")},
        {QStringLiteral("--import"), csv, QStringLiteral("--web-export"), QStringLiteral("--results"), results},
        {QStringLiteral("--out"), out},
        {QStringLiteral("--pdf"), pdf, QStringLiteral("--out"), out},
        {QStringLiteral("--printer"), QStringLiteral("Lorbeerblatt_PDF")},
        {QStringLiteral("--web-export"), QStringLiteral("--printer"), QStringLiteral("Lorbeerblatt_PDF")},
        {QStringLiteral("--athlete"), QStringLiteral("7")},
        {QStringLiteral("--import"), csv, QStringLiteral("--race"), QStringLiteral("10 km")},
        {QStringLiteral("--import"), csv, QStringLiteral("--template"), results},
        {QStringLiteral("--pdf"), pdf, QStringLiteral("--athlete"), QStringLiteral(" ")},
        {QStringLiteral("--pdf-dir"), QString(), QStringLiteral("--results"), results},
        {QStringLiteral("--pdf")},
    };
    for (const QStringList &arguments : wrong) {
        const ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        // The user has to be told something; the wording is left open here.
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Compared once after all the runs: none of them may have written to the results, not even
    // those that name a valid import beside the mistake.
    EXPECT_EQ(fileBytes(results), before);
    // The paths given to --pdf and --out must not have been created either, since usage is checked
    // before any output begins.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(out));
}

// An export whose names stand under a header no table knows, with a qualified place column
// and birth years: --map names the columns, a dry run shows the import and writes nothing.
TEST_F(CommandLineTest, MapAndDryRunFromTheCommandLine)
{
    const QString exportFile = dir.filePath(QStringLiteral("Export.csv"));
    QFile file(exportFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The two escaped bytes are the UTF-8 form of ä. The escape ends by itself before the "u",
    // which is no hex digit. The last athlete has no place and DNF as the time.
    file.write("Platz/Punkte;Nr;L\xC3\xA4ufer;Jg.;m/w;Zeit;Bemerkung\n1;7;Adler;1991;w;0:30:00;x\n"
               "2;8;Biber;2007;m;0:31:00;y\n;9;Dachs;1980;m;DNF;z\n");
    file.close();
    // Used for the dry run and for the real one, so both describe the same import. "Zeit=-" leaves
    // the time column out, which is why the third athlete is later counted as lacking a place and
    // not a time.
    const QStringList common = {QStringLiteral("--import"),      exportFile,
                                QStringLiteral("--results"),     results,
                                QStringLiteral("--map"),         QStringLiteral("Läufer=Name"),
                                QStringLiteral("--map"),         QStringLiteral("Bemerkung=Verein"),
                                QStringLiteral("--map"),         QStringLiteral("Zeit=-"),
                                QStringLiteral("--age-classes"), QStringLiteral("--age-class-places"),
                                QStringLiteral("--date"),        QStringLiteral("18.10.2026"),
                                QStringLiteral("--event"),       QStringLiteral("Herbstlauf")};

    const QByteArray before = fileBytes(results);
    const ProgramRun dry = runProgram(common + QStringList {QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    const char *summaryLine =
        "Probelauf: 2 Teilnehmer würden importiert, nichts wurde geschrieben, 1 übersprungen (1 ohne Platz)\n";
    // The first line comes from --map, the next two columns are recognised without it. In the
    // sample row a woman born in 1991 is 35 in the year of the event, hence W35, and she is first
    // overall and in her class.
    for (const char *line : {"  Läufer → Name\n", "  Platz/Punkte → Platz\n", "  Jg. → Jahrgang\n",
                             "  R01;7;Adler;;x;;;;W35;;1;1;Herbstlauf;;18.10.2026\n", summaryLine})
        EXPECT_TRUE(dry.out.contains(QString::fromUtf8(line))) << line << "\n" << dry.out.toStdString();
    // The time column is skipped on purpose: neither mapped nor warned about.
    EXPECT_FALSE(dry.out.contains(QStringLiteral("Zeit →"))) << dry.out.toStdString();
    EXPECT_FALSE(dry.out.contains(QStringLiteral("Warnung"))) << dry.out.toStdString();
    // Byte for byte the same: the dry run left no trace in the file.
    EXPECT_EQ(fileBytes(results), before);

    // The same arguments without --dry-run; now the rows are written.
    const ProgramRun run = runProgram(common);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("2 Teilnehmer importiert, 1 übersprungen (1 ohne Platz)\n")))
        << run.out.toStdString();
    // The time stays empty because its column was left out. Biber, born in 2007, is 19 in the year
    // of the event and so in MU20. Each of the two is alone in a class and therefore first in it,
    // although Biber is second overall.
    EXPECT_EQ(querySqlite(results,
                          QStringLiteral("SELECT Name, Verein, AK, Leistung, AKPlatz FROM RaceRecords "
                                         "ORDER BY rowid")),
              std::vector<QStringList>({{"Adler", "x", "W35", "", "1"}, {"Biber", "y", "MU20", "", "1"}}));

    // A target field that does not exist can be recognised from the arguments alone, so this is
    // wrong usage and ends with 2.
    const ProgramRun badField = runProgram({QStringLiteral("--import"), exportFile, QStringLiteral("--results"),
                                            results, QStringLiteral("--map"), QStringLiteral("Läufer=Nachname")});
    EXPECT_EQ(badField.exitCode, 2);
    EXPECT_TRUE(badField.err.contains(QStringLiteral("„Nachname“ ist kein Feld"))) << badField.err.toStdString();
    // Here the field is valid but the file has no such column. That shows only once the file is
    // read, so it is a failed import and ends with 1.
    const ProgramRun badHeader = runProgram({QStringLiteral("--import"), exportFile, QStringLiteral("--results"),
                                             results, QStringLiteral("--map"), QStringLiteral("Zielzeit=Leistung")});
    EXPECT_EQ(badHeader.exitCode, 1);
    EXPECT_TRUE(badHeader.err.contains(QStringLiteral("keine Spalte „Zielzeit“"))) << badHeader.err.toStdString();
    // Still the two rows of the real run: neither faulty call added any.
    EXPECT_EQ(rowCount(results), 2);

    // A class table of its own for the run; one that does not read imports nothing.
    const QString table = dir.filePath(QStringLiteral("klassen.txt"));
    QFile tableFile(table);
    ASSERT_TRUE(tableFile.open(QIODevice::WriteOnly));
    // One class for all men and one for all women, with names that the built-in classes do not
    // produce.
    tableFile.write("Alle M;M;0;\nAlle W;W;0;\n");
    tableFile.close();
    // There is no --age-classes here: naming a table is enough to have the classes filled. The
    // list is used twice, with the table's content changed in between.
    const QStringList withTable = {QStringLiteral("--import"),
                                   exportFile,
                                   QStringLiteral("--results"),
                                   results,
                                   QStringLiteral("--map"),
                                   QStringLiteral("Läufer=Name"),
                                   QStringLiteral("--dry-run"),
                                   QStringLiteral("--age-class-table"),
                                   table};
    const ProgramRun ownTable = runProgram(withTable);
    EXPECT_EQ(ownTable.exitCode, 0) << ownTable.err.toStdString();
    // Adler is the one woman in the export, so her row must carry the class from the table.
    EXPECT_TRUE(ownTable.out.contains(QStringLiteral(";Alle W;"))) << ownTable.out.toStdString();
    // Opening for writing empties the file, so the new line replaces both old ones.
    tableFile.open(QIODevice::WriteOnly);
    tableFile.write("Alle M;M;null;\n");
    tableFile.close();
    const ProgramRun badTable = runProgram(withTable);
    // Arguments that were right a moment ago now fail because of the table's content, so the code
    // is 1 and not 2. The message names the line at fault.
    EXPECT_EQ(badTable.exitCode, 1);
    EXPECT_TRUE(badTable.err.contains(QStringLiteral("Zeile 1 der Altersklassen"))) << badTable.err.toStdString();
}

TEST_F(CommandLineTest, ConfiguredResultsFileByDefault)
{
    // A second results file beside the fixture's, so that it can be told which of the two received
    // the rows.
    const QString configured = lbtest::makeResultsFile(dir.path(), {}, QStringLiteral("Eingestellt.abs"));
    {
        // The inner block ends the life of the settings object, which writes the value to disk
        // before the program starts.
        QSettings settings(settingsFile(), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("Files/Results"), configured);
    }
    const ProgramRun run = runProgram({QStringLiteral("--import"), csv});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rowCount(configured), 2);
    // The fixture's file lies in the same folder but is not configured, so it has to stay empty.
    EXPECT_EQ(rowCount(results), 0);
}

TEST_F(CommandLineTest, WaitsForALockHeldByAnotherProgram)
{
    // Another connection holds the write lock for a second; the import waits for it.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(results).constData(), &db), SQLITE_OK);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // lock nothing here.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is released from a second thread because runProgram blocks this one until the
    // import has ended. Until the join below, only that thread uses the connection.
    std::thread release([db] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    const ProgramRun run = runProgram({QStringLiteral("--import"), csv, QStringLiteral("--results"), results});
    // Joined before the connection is closed, since the thread still needs it for its COMMIT.
    release.join();
    sqlite3_close(db);
    // An import that gave up at the first refusal of the lock would end with another code and
    // leave the table empty.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rowCount(results), 2);
}

TEST_F(CommandLineTest, RunsBesideACopyWithWindows)
{
    // The windowed copy holds the single-instance guard and the UDP port; the command line
    // needs neither.
    QProcess windows;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its windows on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    windows.setProcessEnvironment(env);
    windows.start(lbtest::programDir() + QStringLiteral("/Lorbeerblatt"), QStringList());
    ASSERT_TRUE(windows.waitForStarted(10000));
    // waitForStarted reports only that the process exists. The pause gives it time to take the
    // guard and the port, or to end if it cannot.
    QThread::msleep(1500);
    ASSERT_EQ(windows.state(), QProcess::Running);

    const ProgramRun run = runProgram({QStringLiteral("--import"), csv, QStringLiteral("--results"), results});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rowCount(results), 2);
    // The import must not have ended the other copy either.
    EXPECT_EQ(windows.state(), QProcess::Running);
    // Nobody is there to close the window, so the process is killed and waited for before its
    // QProcess object goes away.
    windows.kill();
    windows.waitForFinished(5000);
}

}   // namespace
