// The results import: fixture files of the kinds timing programs and spreadsheets write, read
// into a real results file; files that cannot be imported leave it byte for byte as it was;
// the options (replace or add, non-finishers, event-wide values, mapping) and the summary.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/ReportSystem.h"
#include "store/AbsDatabase.h"
#include "store/ColumnMapping.h"
#include "store/CsvReader.h"
#include "store/ResultsImport.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>

using lbtest::querySqlite;
using lbtest::readFile;
using lbtest::writeFile;

namespace {

// The columns compared in the fixtures' expectations, in this order.
const QString kCompared =
    QStringLiteral("SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, Leistung, Platz, AKPlatz, Wettkampf, "
                   "Ort, Datum, TagDD, JahrYY FROM RaceRecords ORDER BY rowid");

// Gives the mark FF FE and then each unit with its low byte first, so ü (00FC) becomes FC 00. The
// text ends at its terminating zero, which is not written.
QByteArray utf16LittleEndianWithBom(const char16_t *text)
{
    QByteArray bytes("\xFF\xFE");
    for (const char16_t *c = text; *c; ++c) {
        bytes += char(*c & 0xFF);
        bytes += char(*c >> 8);
    }
    return bytes;
}

// Reads the compared columns in the order the rows were inserted and joins them with bars. Fifteen
// columns give fourteen bars, so an empty column shows as two bars side by side: a row ending in
// "|1||||||" has place 1 and six empty columns after it.
std::vector<QString> rowsAsText(const QString &resultsFile)
{
    std::vector<QString> rows;
    for (const QStringList &row : querySqlite(resultsFile, kCompared))
        rows.push_back(row.join(QLatin1Char('|')));
    return rows;
}

// A ZIP archive (workbook) with the given members.
void writeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &members)
{
    QuaZip zip(path);
    // A failing ASSERT leaves writeZip alone, which is possible because it returns void; the
    // calling test goes on and meets the incomplete file.
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, bytes] : members) {
        QuaZipFile member(&zip);
        ASSERT_TRUE(member.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        member.write(bytes);
        // An archive being written has one member open at a time, so this one is closed before the
        // next is opened.
        member.close();
    }
    // Closing writes the archive's directory of members, without which it could not be read.
    zip.close();
}

// Gives each test a results file without rows in a temporary directory of its own, which is
// removed together with the fixture. A test writes its source file with fixture(), hands the path
// to import() and compares the rows that arrive in results.
class ImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        results = lbtest::makeResultsFile(dir.path(), {});
        // User settings outlast a test and even the process. With the group "Import" removed,
        // nothing an earlier import kept there, such as a column mapping, can change how the next
        // test's file is read.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QOM"), QStringLiteral("Lorbeerblatt"))
            .remove(QStringLiteral("Import"));
    }

    // Writes the bytes as given, so a case decides itself on encoding and line ends. A second call
    // with the same name replaces the first file; a test that needs both passes another name.
    QString fixture(const QByteArray &bytes, const QString &name = QStringLiteral("Ergebnisse.csv"))
    {
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // Takes the options by value and sets the file in its own copy, so a caller can use the same
    // options for several imports. It writes into the fixture's results; a test with another
    // target calls ResultsImport::Import directly.
    ImportSummary import(const QString &file, ImportOptions options = {})
    {
        options.file = file;
        return ResultsImport::Import(options, results);
    }

    QTemporaryDir dir;
    QString results;
};

// A fixture file and the rows it must give (RaceID|AthleteID|Name|Vorname|Verein|Lauf|AK|
// Leistung|Platz|AKPlatz|Wettkampf|Ort|Datum|TagDD|JahrYY) and the summary.
struct FileCase
{
    // Becomes part of the test's name, so it holds just letters and digits: googletest does not
    // accept spaces or punctuation there.
    const char *name;
    // A plain string literal ends at its first zero byte. Bytes with zeros in them, such as
    // UTF-16, have to be built another way, here by utf16LittleEndianWithBom.
    QByteArray bytes;
    // Delimiter and encoding are what the import has to find by itself; the test sets neither in
    // its options.
    QChar delimiter;
    ImportEncoding encoding;
    std::vector<QString> rows;
    QString summary;
};

// googletest finds this overload through the argument's type and shows the case by its name.
// Without it a message would carry the raw bytes of the struct.
void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImportFileTest : public ImportTest, public ::testing::WithParamInterface<FileCase>
{};

// Previews and then imports the same file with nothing chosen, so delimiter, encoding, header line
// and column mapping come from the content alone. The preview shows what was detected, the summary
// and the stored rows what came of it.
TEST_P(ImportFileTest, GivesTheRowsOfTheFile)
{
    const FileCase &c = GetParam();
    const QString file = fixture(c.bytes);
    ImportOptions options;
    options.file = file;
    const ImportPreview preview = ResultsImport::Preview(options);
    ASSERT_TRUE(preview.Ok()) << preview.error.toStdString();
    EXPECT_EQ(preview.delimiter, c.delimiter);
    EXPECT_EQ(preview.encoding, c.encoding);

    const ImportSummary summary = import(file);
    EXPECT_EQ(summary.Text(), c.summary);
    EXPECT_EQ(rowsAsText(results), c.rows);
}

const FileCase kFileCases[] = {
    {"SemicolonUtf8CrLf",
     "Platz;Stnr.;Nachname;Vorname;Verein;Wettbewerb;AK;Zeit\r\n"
     "1;12;M\xC3\xBCller;Hans;LG Nord;10 km;M40;0:40:01\r\n"
     "2;13;Wei\xC3\x9F;Jana;;10 km;W35;0:41:10\r\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01|12|Müller|Hans|LG Nord|10 km|M40|0:40:01|1||||||"),
      QStringLiteral("R01|13|Weiß|Jana||10 km|W35|0:41:10|2||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"CommaUtf8WithBomLf",
     "\xEF\xBB\xBFName,First name,Club,Race,Time,Rank,Bib\n"
     "Dupont,Ren\xC3\xA9,Club A,Half,1:30:00,1,7\n",
     u',',
     ImportEncoding::Utf8,
     {QStringLiteral("R01|7|Dupont|René|Club A|Half||1:30:00|1||||||")},
     QStringLiteral("1 Teilnehmer importiert")},
    {"TabWindows1252Cr",
     "StartNr\tName\tVorname\tVerein\tLauf\tEndzeit\tPl.\tAK-Platz\r"
     "3\tK\xFChn\tB\xE4rbel\tTSV \x84Gr\xFCn\x93\t5 km\t0:22:00\t1.\t1.\r",
     u'\t',
     ImportEncoding::Windows1252,
     {QStringLiteral("R01|3|Kühn|Bärbel|TSV „Grün“|5 km||0:22:00|1|1|||||")},
     QStringLiteral("1 Teilnehmer importiert")},
    {"QuotedDelimitersLineBreaksAndDoubledQuotes",
     "Name;Vorname;Verein;Zeit;Platz\n"
     "\"Meier; jun.\";Paul;\"LG \"\"Sprint\"\"\nAbteilung Lauf\";0:30:00;1\n"
     "Kurz;Ida;;0:31:00;2\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||Meier; jun.|Paul|LG \"Sprint\"\nAbteilung Lauf|||0:30:00|1||||||"),
      QStringLiteral("R01||Kurz|Ida||||0:31:00|2||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"StrayQuotesTrailingDelimiterEmptyLines",
     "Name;Vorname;Verein;Zeit;Platz;\n\n"
     "Lang;Eva;Imbiss \"Am Ziel\";0:50:00;1;\n"
     "   \n;;;;;\n"
     "Breit;Tom;5\" Club;0:51:00;2;\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||Lang|Eva|Imbiss \"Am Ziel\"|||0:50:00|1||||||"),
      QStringLiteral("R01||Breit|Tom|5\" Club|||0:51:00|2||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"SurnameCommaFirstNameInOneColumn",
     "Pl;Teilnehmer;Strecke;Zeit\n1;\"Schmidt, Anna Lena\";10 km;0:45:00\n2;Otto;10 km;0:46:00\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||Schmidt|Anna Lena||10 km||0:45:00|1||||||"),
      QStringLiteral("R01||Otto|||10 km||0:46:00|2||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"NonFinishersAndRowsWithoutName",
     "Platz;Name;Zeit;Lauf\n1.;A;0:20:00;5 km\nDNF;B;;5 km\nDSQ;C;0:21:00;5 km\n;D;0:22:00;5 km\n"
     "2.;;0:23:00;5 km\naufg.;E;aufg.;5 km\n3.;F;0:24:00;10 km\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||A|||5 km||0:20:00|1||||||"), QStringLiteral("R02||F|||10 km||0:24:00|3||||||")},
     QStringLiteral("2 Teilnehmer importiert, 5 übersprungen (Zeile 6: kein Name; 2 ohne Zeit; 2 ohne Platz)")},
    {"MissingColumnsAndTitleLines",
     "Ergebnisliste Stadtlauf\n\nStartnummer;Name\n101;Adler\n102;Biber\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01|101|Adler||||||||||||"), QStringLiteral("R01|102|Biber||||||||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"ExcelSeparatorHintLine",
     "sep=,\r\nName,Zeit\r\nAb;c,0:30:00\r\n",
     u',',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||Ab;c|||||0:30:00|||||||")},
     QStringLiteral("1 Teilnehmer importiert")},
    {"Utf16LittleEndianWithBom",
     utf16LittleEndianWithBom(u"Name\tZeit\r\n\u00FC\t1:00:00\r\n"),
     u'\t',
     ImportEncoding::Utf16,
     {QStringLiteral("R01||ü|||||1:00:00|||||||")},
     QStringLiteral("1 Teilnehmer importiert")},
    {"UnclosedQuoteReadsAsText",
     "Name;Verein;Zeit\n\"Lang;LG;0:30:00\nKurz;TV;0:31:00\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("R01||\"Lang||LG|||0:30:00|||||||"), QStringLiteral("R01||Kurz||TV|||0:31:00|||||||")},
     QStringLiteral("2 Teilnehmer importiert")},
    {"RaceIdsDatesAndFileEventValues",
     "Lauf-Nr;Lauf;Name;Datum;Wettkampf;Ort;Nettozeit;Bruttozeit\n"
     "7;Halbmarathon;Berg;2026-05-01;Stadtlauf;Lindenhain;1:40:00;1:41:00\n"
     ";Marathon;Tal;1.5.2026;Stadtlauf;Lindenhain;3:20:00;3:21:00\n",
     u';',
     ImportEncoding::Utf8,
     {QStringLiteral("7||Berg|||Halbmarathon||1:40:00|||Stadtlauf|Lindenhain|01.05.2026|01|26"),
      QStringLiteral("R01||Tal|||Marathon||3:20:00|||Stadtlauf|Lindenhain|01.05.2026|01|26")},
     QStringLiteral("2 Teilnehmer importiert")},
};

// Turns each case into a test of its own, for example
// Fixtures/ImportFileTest.GivesTheRowsOfTheFile/TabWindows1252Cr, so a single one can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Fixtures, ImportFileTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// Files that cannot be imported: nothing is written and the results file keeps every byte.
struct RefusedCase
{
    const char *name;
    QByteArray bytes;   // empty: no file at all
    // The ending belongs to the case: the message for the old workbook names .xls.
    const char *fileName;
    // Just the piece of the message that tells this reason from the others, as the test looks for
    // it with contains().
    QString reasonPart;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class ImportRefusedTest : public ImportTest, public ::testing::WithParamInterface<RefusedCase>
{};

TEST_P(ImportRefusedTest, LeavesTheResultsFileAsItWas)
{
    const RefusedCase &c = GetParam();
    // Gives the replace below something to delete, so that a deletion made before the failure
    // would show in the bytes.
    lbtest::runSqlite(results, QStringLiteral("INSERT INTO RaceRecords (Name, Datum) VALUES ('Alt', '01.01.2020')"));
    const QByteArray before = readFile(results);
    // isNull() and isEmpty() differ here: QByteArray() is null and leaves the file unwritten,
    // while QByteArray("") is empty but not null and gives a file of zero bytes. MissingFile and
    // EmptyFile rest on this difference.
    const QString file = c.bytes.isNull() ? dir.filePath(QString::fromLatin1(c.fileName))
                                          : fixture(c.bytes, QString::fromLatin1(c.fileName));
    ImportOptions options;
    // Replacing is the harder case: the old rows are meant to go, yet have to stay when there is
    // nothing to put in their place.
    options.replace = true;
    const ImportSummary summary = import(file, options);
    EXPECT_FALSE(summary.Ok());
    EXPECT_EQ(summary.imported, 0);
    EXPECT_TRUE(summary.Text().contains(c.reasonPart)) << summary.Text().toStdString();
    // Compares the whole file and not its rows. SQLite counts changes in the file's header, so a
    // committed deletion would show even if the same rows were put back afterwards.
    EXPECT_EQ(readFile(results), before);
    // SQLite keeps this journal beside the database while a transaction writes. One still lying
    // there would mean that the transaction was not brought to an end.
    EXPECT_FALSE(QFile::exists(results + QStringLiteral("-journal")));
}

const RefusedCase kRefusedCases[] = {
    {"MissingFile", QByteArray(), "fehlt.csv", QStringLiteral("gibt es nicht")},
    {"EmptyFile", QByteArray(""), "leer.csv", QStringLiteral("keine Zeilen")},
    {"BinaryFile", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "bild.csv", QStringLiteral("keine Text")},
    {"OldExcelFile", QByteArray::fromHex("D0CF11E0A1B11AE100000000"), "alt.xls", QStringLiteral(".xls")},
    {"BrokenWorkbook", QByteArray("PK\x03\x04garbage", 11), "kaputt.xlsx", QStringLiteral("kann nicht gelesen")},
    {"HeaderWithoutNameOrNumber", "Zeit;Platz;Verein\n0:30:00;1;LG\n", "ohne.csv",
     QStringLiteral("weder eine Spalte für den Namen noch eine für die Startnummer")},
    {"HeaderOnly", "Name;Zeit\n", "kopf.csv", QStringLiteral("keine Ergebnisse")},
    {"EveryRowSkipped", "Name;Zeit;Platz\nA;;DNF\n;0:30:00;1\n", "alle.csv",
     QStringLiteral("Nichts wurde importiert, 2 Zeilen übersprungen (Zeile 3: kein Name; 1 ohne Zeit)")},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, ImportRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImportTest, ResultsFileThatCannotBeWrittenKeepsItsRows)
{
    const QString file = fixture("Name;Zeit\nA;0:30:00\n");
    // A results file without the table: the engine refuses, the transaction is rolled back.
    const QString other = dir.filePath(QStringLiteral("Leer.abs"));
    lbtest::runSqlite(other, QStringLiteral("CREATE TABLE Andere (x TEXT)"));
    const QByteArray before = readFile(other);
    ImportOptions options;
    options.file = file;
    // Calls the import directly because the fixture's import() writes into results and not into
    // other.
    const ImportSummary summary = ResultsImport::Import(options, other);
    EXPECT_FALSE(summary.Ok());
    // The message has to name the results file, since the source file is in order here.
    EXPECT_TRUE(summary.error.contains(QStringLiteral("Leer.abs"))) << summary.error.toStdString();
    EXPECT_EQ(readFile(other), before);

    const ImportSummary missing = ResultsImport::Import(options, dir.filePath(QStringLiteral("Fehlt.abs")));
    EXPECT_FALSE(missing.Ok());
    // SQLite by default creates a database it does not find, so a refused import could leave an
    // empty results file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Fehlt.abs"))));
}

// Identifiers follow the race name. The file holds 5 km as R01 and 10 km as R02, so the added
// Staffel is new and gets R03, while the added 10 km row reuses R02. With replace the old rows no
// longer count: Staffel comes first and gets R01, 10 km gets R02.
TEST_F(ImportTest, AddKeepsRowsAndRaceIdsReplaceStartsAfresh)
{
    lbtest::runSqlite(results,
                      QStringLiteral("INSERT INTO RaceRecords (RaceID, Name, Lauf) VALUES ('R01', 'Alt', '5 km'),"
                                     " ('R02', 'Älter', '10 km')"));
    const QString file = fixture("Name;Lauf;Zeit\nNeu;Staffel;0:30:00\nNeuer;10 km;0:40:00\n");
    // Default options add to the rows already there; replace has to be asked for.
    ASSERT_TRUE(import(file).Ok());
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT Name, RaceID FROM RaceRecords ORDER BY rowid")),
              (std::vector<QStringList> {{QStringLiteral("Alt"), QStringLiteral("R01")},
                                         {QStringLiteral("Älter"), QStringLiteral("R02")},
                                         {QStringLiteral("Neu"), QStringLiteral("R03")},
                                         {QStringLiteral("Neuer"), QStringLiteral("R02")}}));

    ImportOptions options;
    options.replace = true;
    const ImportSummary replaced = import(file, options);
    EXPECT_TRUE(replaced.replaced);
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT Name, RaceID FROM RaceRecords ORDER BY rowid")),
              (std::vector<QStringList> {{QStringLiteral("Neu"), QStringLiteral("R01")},
                                         {QStringLiteral("Neuer"), QStringLiteral("R02")}}));
    // The two optional columns are in place after an import.
    EXPECT_EQ(querySqlite(results,
                          QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('RaceRecords') WHERE name IN "
                                         "('WbTitel', 'Strecke')"))[0][0],
              QStringLiteral("2"));
}

// Race identifiers, TagDD and JahrYY as the results file's table stores them: the rows kept
// get TagDD and JahrYY where they lack them, races the file holds keep their identifier, and
// a table whose Lauf compares without regard to case, or whose Datum turns texts into
// numbers, gets what its own comparisons and conversions give.
TEST_F(ImportTest, RaceIdsDayAndYearAsTheTableStoresThem)
{
    // lauf and datum go into the text of CREATE TABLE, so a case runs on a table with its own
    // rules for comparing race names and converting dates.
    struct Case
    {
        const char *name;
        const char *lauf;    // declaration of Lauf
        const char *datum;   // declaration of Datum
        QByteArray file;
        std::vector<QString> rows;   // RaceID|Name|Lauf|Datum|TagDD|JahrYY
    };
    // New races continue after the highest number: beside R01 and R05, Staffel gets R06. Compared
    // plainly, 10 KM is another race than 10 km and gets R07; under NOCASE, STAFFEL and Staffel
    // share R06. NUMERIC stores 1e3 as 1000 and 007 as 7. TagDD and JahrYY are the first and last
    // two characters of the stored date: the text 1e3 gives 1e and e3, 1000 gives 10 and 00, and 7
    // gives 7 twice.
    const Case cases[] = {
        {"as declared by the program",
         "VARCHAR(60)",
         "VARCHAR(10)",
         "Name;Lauf;Zeit;Datum\nNeu;Staffel;0:30:00;5.6.2026\nNeuer;10 km;0:40:00;\nKlein;10 KM;0:41:00;1e3\n",
         {"R01|Alt|5 km|01.02.2020|01|20", "R05|Alt2|10 km|03.04.2021|03|21", "R06|Neu|Staffel|05.06.2026|05|26",
          "R05|Neuer|10 km|||", "R07|Klein|10 KM|1e3|1e|e3"}},
        {"race names without regard to case",
         "VARCHAR(60) COLLATE NOCASE",
         "VARCHAR(10)",
         "Name;Lauf;Zeit\nNeu;STAFFEL;0:30:00\nNeuer;10 KM;0:40:00\nKlein;Staffel;0:41:00\n",
         {"R01|Alt|5 km|01.02.2020|01|20", "R05|Alt2|10 km|03.04.2021|03|21", "R06|Neu|STAFFEL|||",
          "R07|Neuer|10 KM|||", "R06|Klein|Staffel|||"}},
        {"dates as numbers",
         "VARCHAR(60)",
         "NUMERIC",
         "Name;Lauf;Zeit;Datum\nNeu;5 km;0:30:00;1e3\nNeuer;5 km;0:40:00;007\n",
         {"R01|Alt|5 km|01.02.2020|01|20", "R05|Alt2|10 km|03.04.2021|03|21", "R01|Neu|5 km|1000|10|00",
          "R01|Neuer|5 km|7|7|7"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("%1.abs").arg(QString::fromLatin1(c.name)));
        // The first old row lacks TagDD and JahrYY, and the import has to fill them from
        // 01.02.2020 as 01 and 20; the second row has them already and keeps them. Both
        // declarations go in through one arg() call, which replaces %1 and %2 in a single pass.
        lbtest::runSqlite(file,
                          QStringLiteral("CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name "
                                         "VARCHAR(60), Vorname VARCHAR(60), Verein VARCHAR(80), Lauf %1, AK "
                                         "VARCHAR(10), Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), "
                                         "Wettkampf VARCHAR(80), Ort VARCHAR(60), Datum %2, TagDD VARCHAR(2), JahrYY "
                                         "VARCHAR(2));"
                                         "INSERT INTO RaceRecords (RaceID, Name, Lauf, Datum, TagDD, JahrYY) VALUES "
                                         "('R01', 'Alt', '5 km', '01.02.2020', NULL, NULL), "
                                         "('R05', 'Alt2', '10 km', '03.04.2021', '03', '21');")
                              .arg(QString::fromLatin1(c.lauf), QString::fromLatin1(c.datum)));
        ImportOptions options;
        options.file = fixture(c.file);
        const ImportSummary summary = ResultsImport::Import(options, file);
        ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
        std::vector<QString> rows;
        for (const QStringList &row :
             querySqlite(file,
                         QStringLiteral("SELECT RaceID, Name, Lauf, Datum, TagDD, JahrYY FROM RaceRecords "
                                        "ORDER BY rowid")))
            rows.push_back(row.join(u'|'));
        EXPECT_EQ(rows, c.rows);
    }
}

// Event-wide values fill gaps and do not overwrite: the first row has no Ort and gets Lindenhain,
// the second keeps Felsberg. With non-finishers included the second row stays in, with DNF as its
// place and an empty time, and the summary mentions no skipped rows. The file names no race, so
// both rows share R01.
TEST_F(ImportTest, NonFinishersOnRequestAndEventWideValues)
{
    const QString file = fixture("Platz;Name;Zeit;Ort\n1;A;0:20:00;\nDNF;B;;Felsberg\n");
    ImportOptions options;
    options.includeNonFinishers = true;
    options.wettkampf = QStringLiteral("Stadtlauf");
    options.ort = QStringLiteral("Lindenhain");
    options.datum = QStringLiteral("03.10.2026");
    const ImportSummary summary = import(file, options);
    EXPECT_EQ(summary.Text(), QStringLiteral("2 Teilnehmer importiert"));
    EXPECT_EQ(rowsAsText(results),
              (std::vector<QString> {QStringLiteral("R01||A|||||0:20:00|1||Stadtlauf|Lindenhain|03.10.2026|03|26"),
                                     QStringLiteral("R01||B||||||DNF||Stadtlauf|Felsberg|03.10.2026|03|26")}));

    // February has no 31st. A date that does not exist refuses the whole import.
    options.datum = QStringLiteral("31.02.2026");
    EXPECT_FALSE(ResultsImport::ValidEventDate(options.datum));
    EXPECT_FALSE(import(file, options).Ok());
}

TEST_F(ImportTest, ChosenMappingIsUsedAndRememberedForTheSameHeader)
{
    const QString file = fixture("Spalte1;Spalte2;Spalte3\nA;Anna;0:20:00\n");
    ImportOptions options;
    options.file = file;
    // None of the three headings is a known one, so there is neither a name nor a start number
    // column and the preview cannot be Ok.
    EXPECT_FALSE(ResultsImport::Preview(options).Ok());

    // Goes by position: the first entry says what the first column holds, and so on.
    options.mapping = {ImportField::Name, ImportField::Vorname, ImportField::Leistung};
    // This import also leaves the mapping behind for its header, which the preview further down
    // relies on.
    ASSERT_TRUE(import(file, options).Ok());
    EXPECT_EQ(rowsAsText(results), (std::vector<QString> {QStringLiteral("R01||A|Anna||||0:20:00|||||||")}));

    // A later file with the same header (other case and spacing) gets the chosen mapping.
    const QString next = fixture("spalte 1;SPALTE2;Spalte_3\nB;Berta;0:21:00\n", QStringLiteral("Zwei.csv"));
    // No mapping is set in these options, so the one the preview reports has to be the remembered
    // one.
    ImportOptions again;
    again.file = next;
    const ImportPreview preview = ResultsImport::Preview(again);
    EXPECT_TRUE(preview.Ok());
    EXPECT_TRUE(preview.mappingRemembered);
    EXPECT_EQ(preview.mapping, options.mapping);
}

TEST_F(ImportTest, PreviewShowsTheFirstRowsWithoutWriting)
{
    QByteArray bytes = "Titel der Liste\nName;Zeit\n";
    for (int i = 0; i < 30; ++i)
        bytes += "N" + QByteArray::number(i) + ";0:" + QByteArray::number(10 + i) + ":00\n";
    const QString file = fixture(bytes);
    const QByteArray before = readFile(results);
    ImportOptions options;
    options.file = file;
    const ImportPreview preview = ResultsImport::Preview(options);
    ASSERT_TRUE(preview.Ok());
    EXPECT_EQ(preview.headerLine, 2);
    EXPECT_EQ(preview.header, (QStringList {QStringLiteral("Name"), QStringLiteral("Zeit")}));
    EXPECT_EQ(preview.mapping, (QVector<ImportField> {ImportField::Name, ImportField::Leistung}));
    EXPECT_EQ(preview.rowCount, 30);
    // PreviewRows limits the rows shown, not the count: 30 are counted and the first 20 kept, N0
    // to N19.
    ASSERT_EQ(preview.rows.size(), size_t(ResultsImport::PreviewRows));
    EXPECT_EQ(preview.rows.front().line, 3);
    EXPECT_EQ(preview.rows.back().cells.first(), QStringLiteral("N19"));
    EXPECT_EQ(readFile(results), before);

    // The delimiter chosen by the user counts: read with commas, no line names a name column.
    options.delimiter = u',';
    const ImportPreview commas = ResultsImport::Preview(options);
    EXPECT_FALSE(commas.Ok());
    // No line contains a comma, so each is a single cell and "Name;Zeit" is no longer a known
    // heading. With no header found, the first line is reported in its place.
    EXPECT_EQ(commas.header, (QStringList {QStringLiteral("Titel der Liste")}));
}

TEST_F(ImportTest, ExcelWorkbookFirstSheetWithStringsNumbersTimesAndDates)
{
    const QString file = dir.filePath(QStringLiteral("Ergebnisse.xlsx"));
    // The first sheet listed points through rId7 to blatt.xml, while sheet1.xml belongs to the
    // second sheet and is empty, so picking a sheet by its file name would find nothing. The
    // target of the shared strings starts at the archive's root. String 5 is split into two runs
    // that join to one name, without the phonetic text x; string 6 has spaces round it that the
    // header loses.
    writeZip(file,
             {
                 {QStringLiteral("[Content_Types].xml"), "<?xml version=\"1.0\"?><Types/>"},
                 {QStringLiteral("xl/workbook.xml"),
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                  "<workbookPr/><sheets><sheet name=\"Ergebnis\" sheetId=\"1\" r:id=\"rId7\"/>"
                  "<sheet name=\"Andere\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>"},
                 {QStringLiteral("xl/_rels/workbook.xml.rels"),
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                  "<Relationship Id=\"rId8\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                  "<Relationship Id=\"rId7\" Type=\"http://x/worksheet\" Target=\"worksheets/blatt.xml\"/>"
                  "<Relationship Id=\"rId9\" Type=\"http://x/sharedStrings\" Target=\"/xl/strings.xml\"/>"
                  "<Relationship Id=\"rId10\" Type=\"http://x/styles\" Target=\"styles.xml\"/>"
                  "</Relationships>"},
                 {QStringLiteral("xl/strings.xml"),
                  "<sst><si><t>Platz</t></si><si><t>Name</t></si><si><t>Zeit</t></si><si><t>Datum</t></si>"
                  "<si><t>Stnr</t></si><si><r><t>M\xC3\xBC</t></r><r><t>ller</t></r><rPh><t>x</t></rPh></si>"
                  "<si><t xml:space=\"preserve\"> Lauf </t></si></sst>"},
                 {QStringLiteral("xl/styles.xml"),
                  "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"mm:ss\"/>"
                  "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm:ss.00\"/>"
                  "<numFmt numFmtId=\"166\" formatCode=\"[Red]0.00\"/></numFmts>"
                  "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"21\"/><xf numFmtId=\"164\"/>"
                  "<xf numFmtId=\"14\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>"},
                 {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData/></worksheet>"},
                 {QStringLiteral("xl/worksheets/blatt.xml"),
                  "<worksheet><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                  "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c>"
                  "<c r=\"E1\" t=\"s\"><v>4</v></c><c r=\"F1\" t=\"s\"><v>6</v></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" t=\"s\"><v>5</v></c>"
                  "<c r=\"C2\" s=\"1\"><v>0.043090277777777776</v></c><c r=\"D2\" s=\"3\"><v>46143</v></c>"
                  "<c r=\"E2\"><v>101</v></c><c r=\"F2\" t=\"inlineStr\"><is><t>10 km</t></is></c></row>"
                  "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>1+1</f><v>2</v></c>"
                  "<c r=\"B4\" t=\"inlineStr\"><is><t>Schnell</t></is></c>"
                  "<c r=\"C4\" s=\"2\"><v>0.013831018518518519</v></c><c r=\"E4\" s=\"5\"><v>7.5</v></c>"
                  "<c r=\"F4\" t=\"inlineStr\"><is><t>5 km</t></is></c></row>"
                  "<row r=\"5\"><c r=\"A5\"><v>3</v></c><c r=\"B5\" t=\"inlineStr\"><is><t>Weit</t></is></c>"
                  "<c r=\"C5\" s=\"4\"><v>1.05</v></c><c r=\"F5\" t=\"inlineStr\"><is><t>100 km</t></is></c>"
                  "</row><row r=\"6\"><c r=\"A6\"><v>4</v></c><c r=\"B6\" t=\"inlineStr\"><is><t>Lang</t></is></c>"
                  "<c r=\"C6\" s=\"4\"><v>0.02855613425925926</v></c>"
                  "<c r=\"F6\" t=\"inlineStr\"><is><t>100 km</t></is></c></row>"
                  "</sheetData></worksheet>"},
             });
    ImportOptions options;
    options.file = file;
    const ImportPreview preview = ResultsImport::Preview(options);
    ASSERT_TRUE(preview.Ok()) << preview.error.toStdString();
    EXPECT_EQ(preview.format, ImportTable::Format::Xlsx);
    EXPECT_EQ(preview.header, (QStringList {"Platz", "Name", "Zeit", "Datum", "Stnr", "Lauf"}));
    // The sheet has no row 3, so the second data row has to report the number it carries, 4, and
    // not its position in the list.
    EXPECT_EQ(preview.rows.at(1).line, 4);

    EXPECT_EQ(import(file).Text(), QStringLiteral("4 Teilnehmer importiert"));
    // Cells arrive as their formats show them. 0.0430902777 of a day is 3723 seconds, 1:02:03;
    // 0.0138310185 is 1195 seconds, which mm:ss shows as 19:55. [h] counts on past a day: 1.05
    // days are 25.2 hours, 25:12:00,00. 0.0285561342 of a day is 2467.25 seconds, 0:41:07,25. The
    // d in [Red] must not make a date of 7.5, which arrives as 7,5 with a decimal comma.
    EXPECT_EQ(rowsAsText(results),
              (std::vector<QString> {
                  QStringLiteral("R01|101|Müller|||10 km||1:02:03|1||||01.05.2026|01|26"),
                  QStringLiteral("R02|7,5|Schnell|||5 km||19:55|2||||||"),
                  QStringLiteral("R03||Weit|||100 km||25:12:00,00|3||||||"),
                  QStringLiteral("R03||Lang|||100 km||0:41:07,25|4||||||"),
              }));
}

TEST_F(ImportTest, OpenDocumentSpreadsheetAsItsCellsShow)
{
    const QString file = dir.filePath(QStringLiteral("Ergebnisse.ods"));
    writeZip(file,
             {
                 {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                 {QStringLiteral("content.xml"),
                  "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                  "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                  "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                  "<table:table table:name=\"Ergebnis\">"
                  "<table:table-row><table:table-cell><text:p>Pl.</text:p></table:table-cell>"
                  "<table:table-cell><text:p>Name</text:p></table:table-cell>"
                  "<table:table-cell table:number-columns-repeated=\"2\"/>"
                  "<table:table-cell><text:p>Zeit</text:p></table:table-cell>"
                  "<table:table-cell><text:p>Notiz<text:s text:c=\"2000000000\"/>!</text:p></table:table-cell>"
                  "</table:table-row>"
                  "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/></table:table-row>"
                  "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\">"
                  "<text:p>1.</text:p></table:table-cell><table:table-cell><text:p>Gro<text:span>\xC3\x9F</text:span>"
                  "<text:s text:c=\"2\"/>mann</text:p></table:table-cell>"
                  "<table:table-cell table:number-columns-repeated=\"2\"/>"
                  "<table:table-cell office:value-type=\"time\" office:time-value=\"PT00H19M55S\"/>"
                  "</table:table-row>"
                  "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
                  "table:number-columns-repeated=\"1024\"/></table:table-row>"
                  "</table:table><table:table table:name=\"Zwei\"><table:table-row><table:table-cell>"
                  "<text:p>Name</text:p></table:table-cell></table:table-row></table:table>"
                  "</office:spreadsheet></office:body></office:document-content>"},
             });
    ImportOptions options;
    options.file = file;
    const ImportPreview preview = ResultsImport::Preview(options);
    ASSERT_TRUE(preview.Ok()) << preview.error.toStdString();
    EXPECT_EQ(preview.format, ImportTable::Format::Ods);
    // The repeated empty rows are not counted, and the second table is not read.
    EXPECT_EQ(preview.rowCount, 1);
    ASSERT_EQ(preview.rows.size(), size_t(1));
    EXPECT_EQ(preview.rows.front().line, 4);
    // A run of two thousand million spaces stays short.
    ASSERT_EQ(preview.header.size(), 6);
    // The cell asks for 2000000000 spaces and gets 1000: a run is capped there, while the text on
    // both sides of it is kept.
    EXPECT_EQ(preview.header.last(), QStringLiteral("Notiz") + QString(1000, u' ') + QStringLiteral("!"));
    EXPECT_EQ(import(file).Text(), QStringLiteral("1 Teilnehmer importiert"));
    // The pieces of the name join across the span, and the two spaces asked for stay two. The
    // place is stored without its dot, and the time value comes out as 19:55, without an hour of
    // zero.
    EXPECT_EQ(rowsAsText(results), (std::vector<QString> {QStringLiteral("R01||Groß  mann|||||19:55|1||||||")}));
}

// What the print run and the web export make of a results file: the texts of every page in
// order, the results page and the names of the PDF files.
struct Output
{
    std::vector<QStringList> pages;
    QByteArray webPage;
    QStringList pdfFiles;
};

// Sends one results file through the real output commands: first the print run, whose pages stay
// in devices.shown, then the web export into exportDir. Called with two results files and two
// export directories, it gives outputs that can be compared field by field.
Output outputOf(const QString &projectDir, const QString &resultsPath, const QString &exportDir)
{
    lbtest::MessageRecorder messages;
    lbtest::FakeOutputHost host;
    lbtest::KeepPreview devices;
    DataCore core;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
    core.ProgramDir = lbtest::programDir();
    core.Reports.SetOutputDevices(&devices);
    host.templatePath = projectDir + QStringLiteral("/Templates/UTemplate001.abs");
    host.resultsPath = resultsPath;
    host.webOutDir = exportDir;

    Output output;
    commands.RunCommandOrDefer(OutputKind::Print);
    // Copied before the export starts, so these are the pages of the print run.
    for (const RecordedPage &page : devices.shown.pages)
        output.pages.push_back(page.texts);
    host.showPreview = false;
    commands.RunCommand(OutputKind::WebExport);
    output.webPage = readFile(exportDir + QStringLiteral("/index.htm"));
    // Looks into subdirectories too. The names are kept relative to exportDir, as two exports into
    // different directories could not match otherwise.
    QDirIterator pdfs(exportDir, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (pdfs.hasNext())
        output.pdfFiles << QDir(exportDir).relativeFilePath(pdfs.next());
    // The order in which a directory lists its files is not defined, so the names are sorted
    // before they are compared.
    output.pdfFiles.sort();
    return output;
}

TEST_F(ImportTest, ImportedRowsPrintAndExportAsRowsOfATimingJob)
{
    // The sample project's template and web page, copied.
    const QString project = dir.filePath(QStringLiteral("Projekt"));
    const QString sample = lbtest::programDir() + QStringLiteral("/Ehrenblatt/Templates");
    QDirIterator files(sample, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = project + QStringLiteral("/Templates/") + QDir(sample).relativeFilePath(from);
        // QFile::copy creates no directories, so the target's folder has to exist first. The
        // relative path keeps the sample's folder structure.
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to));
    }

    // Places carry a dot, and the rows are not in order of place. The literal is broken after
    // \xC3\xBC because the letter d that follows is also a hex digit and would be read as part of
    // the escape.
    const QString file = fixture("Platz;Stnr;Name;Vorname;Verein;Wettbewerb;AK;AK-Platz;Zeit\r\n"
                                 "2.;12;Brandt;Jonas;LG Lindenhain;10 km Hauptlauf;M35;1.;0:36:12\r\n"
                                 "1.;11;\xC3\x96zdemir;Selin;TSV Gr\xC3\xBCnwald;10 km Hauptlauf;W30;1.;0:35:45\r\n"
                                 "1.;21;Lehmann;Marie;LG S\xC3\xBC"
                                 "d;5 km Volkslauf;W20;1.;0:19:55\r\n"
                                 "10.;13;Wei\xC3\x9F;J\xC3\xBCrgen;;10 km Hauptlauf;M50;1.;0:55:00\r\n"
                                 "3.;14;Kr\xC3\xBCger;Anna;TSV Gr\xC3\xBCnwald;10 km Hauptlauf;W30;2.;0:40:00\r\n"
                                 "2.;22;Y\xC4\xB1lmaz;Deniz;;5 km Volkslauf;M20;1.;0:20:31\r\n");
    ImportOptions options;
    options.replace = true;
    // The job's rows below take Wettkampf, Ort and Datum from these same options, so both files
    // describe one event.
    options.wettkampf = QStringLiteral("Lindenhainer Herbstlauf");
    options.ort = QStringLiteral("Lindenhain");
    options.datum = QStringLiteral("18.10.2026");
    ASSERT_TRUE(import(file, options).Ok());

    // The same athletes as a timing job adds them: the intake's statements on a file as shipped.
    const QString jobResults = lbtest::makeResultsFile(dir.path(), {}, QStringLiteral("Job.abs"));
    {
        // The enclosing block ends query and database, in that order, before the comparisons below
        // open the file again.
        ABSDatabase database(QStringLiteral("Namen"));
        ABSQuery query(database);
        database.SetDatabaseFileName(jobResults);
        // The comparison below reads SELECT *, and an import leaves the two optional columns in
        // the table, so the job's table has to have them as well.
        RaceRecords::AddOptionalColumns(query);
        // The race identifiers are written out here, while the import works them out: 10 km
        // appears first in the file and is R01, 5 km is R02. After them come start number, name,
        // first name, club, race, age class, time and place.
        const char *rows[][9] = {
            {"R01", "12", "Brandt", "Jonas", "LG Lindenhain", "10 km Hauptlauf", "M35", "0:36:12", "2"},
            {"R01", "11", "Özdemir", "Selin", "TSV Grünwald", "10 km Hauptlauf", "W30", "0:35:45", "1"},
            {"R02", "21", "Lehmann", "Marie", "LG Süd", "5 km Volkslauf", "W20", "0:19:55", "1"},
            {"R01", "13", "Weiß", "Jürgen", "", "10 km Hauptlauf", "M50", "0:55:00", "10"},
            {"R01", "14", "Krüger", "Anna", "TSV Grünwald", "10 km Hauptlauf", "W30", "0:40:00", "3"},
            {"R02", "22", "Yılmaz", "Deniz", "", "5 km Volkslauf", "M20", "0:20:31", "2"},
        };
        database.StartTransaction();
        for (const auto &r : rows) {
            // The place in the age class is worked out from the overall place: start number 14,
            // third overall, is second in W30 behind start number 11, and the other five lead
            // their classes. This holds for these six rows and has to change with them.
            const RaceRecords::RowValues values = {QString::fromUtf8(r[0]),
                                                   QString::fromUtf8(r[1]),
                                                   QString::fromUtf8(r[2]),
                                                   QString::fromUtf8(r[3]),
                                                   QString::fromUtf8(r[4]),
                                                   QString::fromUtf8(r[5]),
                                                   QString(),
                                                   QString(),
                                                   QString::fromUtf8(r[6]),
                                                   QString::fromUtf8(r[7]),
                                                   QString::fromUtf8(r[8]),
                                                   QString::fromUtf8(r[8][0] == '3' ? "2" : "1"),
                                                   options.wettkampf,
                                                   options.ort,
                                                   options.datum};
            SqlRunner::RunSql(query, SqlRunner::ModeExecute, RaceRecords::InsertStatement(values));
        }
        database.Commit();
        // Runs after the commit, so it sees the six rows together, and before the comparison,
        // which reads the table as this call leaves it.
        RaceRecords::DeriveAndOpen(query, RaceRecords::IntakeOrderQuery);
    }
    // Takes in the columns the fixtures' expectations leave out, so a difference in an optional
    // column shows here.
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT * FROM RaceRecords ORDER BY rowid")),
              querySqlite(jobResults, QStringLiteral("SELECT * FROM RaceRecords ORDER BY rowid")));

    const Output imported = outputOf(project, results, dir.filePath(QStringLiteral("WebImport")));
    const Output job = outputOf(project, jobResults, dir.filePath(QStringLiteral("WebJob")));
    // An ASSERT, because front() below needs at least one page.
    ASSERT_EQ(imported.pages.size(), size_t(6));
    EXPECT_EQ(imported.pages, job.pages);
    // Two equal but wrong outputs would pass the comparison above, so one page is tied to its
    // content: the first page is for the first row of the file, although that athlete came second.
    EXPECT_TRUE(imported.pages.front().contains(QStringLiteral("Jonas Brandt")));
    // Two missing pages could compare equal as empty bytes, so the import's page is checked to
    // have content first. The count of six PDF files guards their comparison in the same way.
    EXPECT_FALSE(imported.webPage.isEmpty());
    EXPECT_EQ(imported.webPage, job.webPage);
    EXPECT_EQ(imported.pdfFiles.size(), 6);
    EXPECT_EQ(imported.pdfFiles, job.pdfFiles);
}

TEST(ColumnMappingTest, HeaderNamesWithoutRegardToCaseSpacesDotsHyphensUnderscores)
{
    // "ST-NR." and "last_name" are recognised once case, dots, hyphens and underscores are set
    // aside. With both a gross and a net time, Netto-Zeit becomes Leistung and Bruttozeit gets no
    // field, so one field is not filled twice. An unknown heading gives None. Strecke on its own
    // serves as the race, as in the fixture "SurnameCommaFirstNameInOneColumn"; beside Wettbewerb
    // it keeps its own field.
    EXPECT_EQ(
        ColumnMapping::Guess({QStringLiteral("ST-NR."), QStringLiteral("last_name"), QStringLiteral("First Name"),
                              QStringLiteral("Platz AK"), QStringLiteral("Age group"), QStringLiteral("Bruttozeit"),
                              QStringLiteral("Netto-Zeit"), QStringLiteral("Unbekannt"), QStringLiteral("Mannschaft")}),
        (QVector<ImportField> {ImportField::AthleteID, ImportField::Name, ImportField::Vorname, ImportField::AKPlatz,
                               ImportField::AK, ImportField::None, ImportField::Leistung, ImportField::None,
                               ImportField::Verein}));
    // A race column and a distance column: the distance keeps its own column.
    EXPECT_EQ(ColumnMapping::Guess({QStringLiteral("Strecke"), QStringLiteral("Wettbewerb"), QStringLiteral("Name")}),
              (QVector<ImportField> {ImportField::Strecke, ImportField::Lauf, ImportField::Name}));
}

}   // namespace
