// How an import reads the exports of real timing programs: headers with qualifiers and the
// column that wins a field, age-class codes inside category texts, age classes computed from
// birth year and sex, places and age-class places computed in the results file, and the
// warnings of the summary. Fixtures are small files in the shape of such exports, imported
// into real results files.

#include "store/AgeClassCode.h"
#include "store/AgeClassTable.h"
#include "store/ColumnMapping.h"
#include "store/ImportRowBuilder.h"
#include "store/ResultsImport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using lbtest::querySqlite;

namespace {

// Every test gets a results file of its own, writes CSV text to a file, imports it through
// ResultsImport and reads the columns back with SQL, so the checks meet what was stored and not
// only what the summary says. Several imports in one test add to the same results file: their rows
// follow each other in rowid order, which is why some tests look at the last row or compare the
// first half of the rows with the second.
class ImportRulesTest : public ::testing::Test
{
protected:
    // User settings outlive the temporary directory, so both groups are removed before each test.
    // Without that, columns or age classes left by an earlier test or run could change how the
    // next file is read.
    void SetUp() override
    {
        results = lbtest::makeResultsFile(dir.path(), {});
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QOM"),
                           QStringLiteral("Lorbeerblatt"));
        settings.remove(QStringLiteral("Import"));
        settings.remove(QStringLiteral("Altersklassen"));
    }

    // The options come by value, so setting the file here leaves the caller's object as it was and
    // one object can serve several imports. Each call writes to the same path, so a file lasts
    // only until the next import.
    ImportSummary import(const QByteArray &bytes, ImportOptions options = {})
    {
        options.file = dir.filePath(QStringLiteral("Ergebnisliste.csv"));
        lbtest::writeFile(options.file, bytes);
        return ResultsImport::Import(options, results);
    }

    // "AthleteID|...": the given columns of every row, in the order written.
    std::vector<QString> stored(const QString &columns)
    {
        // The column list goes into the statement as it stands, so one name or several with commas
        // both work. SQLite promises no order without ORDER BY, and the expected lists depend on
        // it. Empty values leave nothing between the bars: "7||" is a start number with neither
        // place.
        std::vector<QString> rows;
        for (const QStringList &row :
             querySqlite(results, QStringLiteral("SELECT %1 FROM RaceRecords ORDER BY rowid").arg(columns)))
            rows.push_back(row.join(u'|'));
        return rows;
    }

    // Deleted with everything in it when the fixture object goes. GoogleTest makes a new object
    // for each test, so no file passes from one test to the next.
    QTemporaryDir dir;
    QString results;
};

// Header texts from the results lists of timing programs, clubs and spreadsheets, each
// alone in a header, and the field it fills.
struct HeaderCase
{
    const char *header;
    // None means that the header must stay without a field, not that the case is left open.
    ImportField field;
};

// Near twins stand here on purpose, because the qualifier can change the field: "Platz (gesamt)"
// is the overall place, "Platz (Klasse)" the one in the age class, and likewise "Rank" and "Rank
// (AG)". "Platz/Punkte" is a place although "Punkte" alone fills nothing.
const HeaderCase kHeaders[] = {
    {"Platz/Punkte", ImportField::Platz},
    {"Platz (gesamt)", ImportField::Platz},
    {"Pl.", ImportField::Platz},
    {"Gesamtplatz", ImportField::Platz},
    {"Platz gesamt", ImportField::Platz},
    {"Rang", ImportField::Platz},
    {"Rank", ImportField::Platz},
    {"Pos.", ImportField::Platz},
    {"Position overall", ImportField::Platz},
    {"Platzierung", ImportField::Platz},
    {"AK-Platz", ImportField::AKPlatz},
    {"AK Rang", ImportField::AKPlatz},
    {"Platz AK", ImportField::AKPlatz},
    {"Platz in AK", ImportField::AKPlatz},
    {"Klassenplatz", ImportField::AKPlatz},
    {"Rank (AG)", ImportField::AKPlatz},
    {"Category rank", ImportField::AKPlatz},
    {"Platz (Klasse)", ImportField::AKPlatz},
    {"Zeit [h:mm:ss]", ImportField::Leistung},
    {"Zeit (netto)", ImportField::Leistung},
    {"Nettozeit", ImportField::Leistung},
    {"Chip time", ImportField::Leistung},
    {"Endzeit", ImportField::Leistung},
    {"Stnr.", ImportField::AthleteID},
    {"Start-Nr.", ImportField::AthleteID},
    {"Bib", ImportField::AthleteID},
    {"Nachname", ImportField::Name},
    {"Last name", ImportField::Name},
    {"Name", ImportField::Name},
    {"Vorname", ImportField::Vorname},
    {"First name", ImportField::Vorname},
    {"Verein/Team", ImportField::Verein},
    {"Verein", ImportField::Verein},
    {"Vereinsname", ImportField::Verein},
    {"Club", ImportField::Verein},
    {"Wettbewerb", ImportField::Lauf},
    {"Strecke", ImportField::Lauf},
    {"AK", ImportField::AK},
    {"Altersklasse", ImportField::AK},
    {"Kategorie", ImportField::AK},
    {"Age group", ImportField::AK},
    {"Geschlecht", ImportField::Geschlecht},
    {"m/w", ImportField::Geschlecht},
    {"Sex", ImportField::Geschlecht},
    {"Gender", ImportField::Geschlecht},
    {"Jahrgang", ImportField::Jahrgang},
    {"JG", ImportField::Jahrgang},
    {"Jg.", ImportField::Jahrgang},
    {"Geb.-Jahr", ImportField::Jahrgang},
    {"Geburtsdatum", ImportField::Jahrgang},
    {"Year of birth", ImportField::Jahrgang},
    {"YOB", ImportField::Jahrgang},
    {"Datum", ImportField::Datum},
    {"Punkte", ImportField::None},
    {"Nation", ImportField::None},
};

TEST(ColumnMappingTable, EachRealWorldHeaderFillsItsField)
{
    // Each header is guessed as the only column, so no other column can compete for the field and
    // a failure points to the wording itself.
    for (const HeaderCase &c : kHeaders) {
        const QVector<ImportField> mapping = ColumnMapping::Guess({QString::fromUtf8(c.header)});
        // value(0) gives a default value instead of reading past the end if the mapping came back
        // empty. The casts let a failure print plain numbers for the enum.
        EXPECT_EQ(int(mapping.value(0)), int(c.field)) << c.header;
    }
}

TEST(ColumnMappingTable, AWholeNameWinsOverAQualifiedOneAndTheLoserIsNamed)
{
    struct Case
    {
        QStringList header;
        ImportField field;
        int winner;
        // Index of the column that could have filled the field but did not; -1 when no column may
        // be reported as passed over.
        int loser;
    };
    // In the three cases with a loser the winner stands to its right, so a guess that just took
    // the first match would fail. The net time wins over the gross time and even over a bare
    // "Zeit".
    const Case cases[] = {
        {{QStringLiteral("Platz/Punkte"), QStringLiteral("Platz")}, ImportField::Platz, 1, 0},
        {{QStringLiteral("Zeit (brutto)"), QStringLiteral("Zeit (netto)")}, ImportField::Leistung, 1, 0},
        {{QStringLiteral("Zeit"), QStringLiteral("Nettozeit")}, ImportField::Leistung, 1, 0},
        // "m/w" is the sex whole, not "m" qualified by "w"; "AK-Platz" is not a place.
        {{QStringLiteral("AK-Platz"), QStringLiteral("Platz"), QStringLiteral("m/w")}, ImportField::Platz, 1, -1},
    };
    for (const Case &c : cases) {
        const ColumnMapping::MappingGuess guess = ColumnMapping::Analyse(c.header);
        EXPECT_EQ(ColumnMapping::ColumnOf(guess.mapping, c.field), c.winner) << c.header.join(u',').toStdString();
        if (c.loser < 0) {
            EXPECT_TRUE(guess.passedOver.empty());
            continue;
        }
        // Ends the test on a wrong count, because the next two lines read element 0.
        ASSERT_EQ(guess.passedOver.size(), 1u) << c.header.join(u',').toStdString();
        EXPECT_EQ(guess.passedOver[0].column, c.loser);
        EXPECT_EQ(guess.passedOver[0].chosenColumn, c.winner);
    }
    // The loop asked only for the place column. This checks all three fields of that header, so
    // that "AK-Platz" is not merely kept from the place but fills its own field.
    EXPECT_EQ(ColumnMapping::Guess({QStringLiteral("AK-Platz"), QStringLiteral("Platz"), QStringLiteral("m/w")}),
              QVector<ImportField>({ImportField::AKPlatz, ImportField::Platz, ImportField::Geschlecht}));
}

TEST(AgeClassCodes, TheCodeOfACategoryTextOrTheTextWhole)
{
    // A code is a sex letter with an age or a U number, wherever the two stand: "U16 männlich"
    // gives MU16, "WJ U20" drops the J, and the range "W35-39" keeps its lower age. Without a sex
    // none is made up, so "Kinder U10" gives U10. Text holding no code, such as "Schüler A", comes
    // back whole.
    const std::pair<const char *, const char *> cases[] = {
        {"Senioren M35 (35-39 Jahre)", "M35"},
        {"Seniorinnen W40 (40-44 Jahre)", "W40"},
        {"M U18", "MU18"},
        {"MU18", "MU18"},
        {"mu18", "MU18"},
        {"WJ U20", "WU20"},
        {"Weibliche Jugend U18 (WJU18)", "WU18"},
        {"U16 männlich", "MU16"},
        {"U14 w", "WU14"},
        {"M 50", "M50"},
        {"Senioren M-60", "M60"},
        {"W35-39", "W35"},
        {"Männer", "Männer"},
        {"Frauen", "Frauen"},
        {"Hauptklasse Männer", "Männer"},
        {"MHK", "MHK"},
        {"WHK", "WHK"},
        {"Kinder U10", "U10"},
        {"Jedermann", "Jedermann"},
        {"Schüler A", "Schüler A"},
        {"Staffel Mixed", "Staffel Mixed"},
        {"Firmenlauf Team", "Firmenlauf Team"},
        {"  M40  ", "M40"},
        {"", ""},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(AgeClassCode::FromCategory(QString::fromUtf8(text)), QString::fromUtf8(code)) << text;
}

TEST(AgeClassTables, PresetAtItsBordersAndOwnTablesRead)
{
    const AgeClassTable preset = AgeClassTable::Preset();
    // The number in a U class is the first age no longer in it: 7 is MU8, 8 is already MU10. The
    // adult class runs from 20 to 29, five-year classes follow from 30, and the one from 90 has no
    // upper end, so 104 still gives W90. An unknown sex or a negative age gives empty text rather
    // than a nearby class.
    const std::tuple<Sex, int, const char *> cases[] = {
        {Sex::Male, 7, "MU8"},    {Sex::Female, 0, "WU8"},   {Sex::Male, 8, "MU10"},      {Sex::Female, 17, "WU18"},
        {Sex::Male, 19, "MU20"},  {Sex::Male, 20, "Männer"}, {Sex::Female, 29, "Frauen"}, {Sex::Male, 30, "M30"},
        {Sex::Female, 89, "W85"}, {Sex::Male, 90, "M90"},    {Sex::Female, 104, "W90"},   {Sex::Unknown, 40, ""},
        {Sex::Male, -1, ""},
    };
    for (const auto &[sex, age, code] : cases)
        EXPECT_EQ(preset.ClassFor(sex, age), QString::fromUtf8(code)) << age;

    QString error;
    // Lines starting with # are passed over, the sex may be a letter in either case or a word, and
    // an empty last field leaves the class open upwards. So 34 is the last age of HK, and 71 falls
    // into W35+.
    const AgeClassTable merged = AgeClassTable::Parse(
        QStringLiteral("# seniors start at 35\nJugend;M;0;19\nJugend;W;0;19\nHK;m;20;34\nHK;weiblich;20;34\n"
                       "M35+;M;35;\nW35+;W;35;\n"),
        &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(merged.ClassFor(Sex::Male, 34), QStringLiteral("HK"));
    EXPECT_EQ(merged.ClassFor(Sex::Female, 71), QStringLiteral("W35+"));
    // Text() must write what Parse() reads, or a table would change on being stored and loaded.
    // The null pointer shows that a caller may do without the error text.
    EXPECT_EQ(AgeClassTable::Parse(merged.Text(), nullptr).Text(), merged.Text());

    // One fault each: a missing field, an unknown sex, an age that is no number, a lower age above
    // the upper, no name, and no class at all. Each must give an empty table, not the part that
    // could be read, along with a reason.
    for (const char *bad : {"M35;M;35", "M35;X;35;39", "M35;M;vierzig;39", "M35;M;39;35", ";M;35;39", ""}) {
        // Without this the message of the previous case would satisfy the check for the next one.
        error.clear();
        EXPECT_TRUE(AgeClassTable::Parse(QString::fromUtf8(bad), &error).Empty()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST_F(ImportRulesTest, TheClassTableOfTheSettingsIsUsedAndKept)
{
    QString error;
    AgeClassTable::Parse(QStringLiteral("Alle M;M;0;\nAlle W;W;0;"), &error).Store();
    EXPECT_EQ(AgeClassTable::FromSettings().Text(), QStringLiteral("Alle M;M;0;\nAlle W;W;0;"));
    // No date is set, so the age depends on the year the test runs in. The stored class covers
    // every age from 0, which keeps the result the same in any year.
    ImportOptions options;
    options.computeAgeClasses = true;
    import("Name;Jahrgang;Geschlecht;Zeit\nAdler;1980;m;0:30:00\n", options);
    EXPECT_EQ(stored(QStringLiteral("AK")), std::vector<QString>({QStringLiteral("Alle M")}));
}

// An export with birth years: the classes at the borders of the preset for an event in 2026.
TEST_F(ImportRulesTest, AgeClassesFromBirthYearAndSexAtTheBorders)
{
    ImportOptions options;
    options.computeAgeClasses = true;
    // With 2026 the ages are the year's difference alone: 2007 gives 19 and MU20, 2006 gives 20
    // and Männer, 1997 gives 29 and still Männer, 1996 gives 30 and M30, 1991 gives 35 and W35,
    // 1936 gives 90 and W90.
    options.datum = QStringLiteral("18.10.2026");
    const ImportSummary summary = import("Stnr;Name;Jg.;m/w;AK;Zeit\n"
                                         "1;A;2007;M;;0:30:00\n"
                                         "2;B;2006;m;;0:30:01\n"
                                         "3;C;1997;männlich;;0:30:02\n"
                                         "4;D;1996;male;;0:30:03\n"
                                         "5;E;1991;W;;0:30:04\n"
                                         "6;F;1936;weiblich;;0:30:05\n"
                                         "7;G;1980;;;0:30:06\n"
                                         "8;H;1980;x;;0:30:07\n"
                                         "9;I;;w;;0:30:08\n"
                                         "10;J;1980;w;Seniorinnen W45;0:30:09\n"
                                         "11;K;12.03.1986;f;;0:30:10\n",
                                         options);
    ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("AK")),
              std::vector<QString>({"MU20", "Männer", "Männer", "M30", "W35", "W90", "", "", "", "W45", ""}));
    // Rows 7, 8, 9 and 11 end without a class. They are imported all the same, only counted. Row
    // 10 brings its own category and is not among them.
    EXPECT_EQ(summary.withoutAgeClass, 4);
    EXPECT_TRUE(summary.Report().contains(QStringLiteral("4 Teilnehmer ohne Altersklasse")))
        << summary.Report().toStdString();

    // The year of the row's own date comes before the date given for the import.
    import("Name;Jahrgang;Geschlecht;Datum\nL;1996;m;03.05.2025\n", options);
    // 2025 less 1996 is 29, so Männer; the 2026 of the options would have made it 30 and M30.
    // back() is needed because the eleven rows of the first import are still there.
    EXPECT_EQ(stored(QStringLiteral("AK")).back(), QStringLiteral("Männer"));
}

TEST_F(ImportRulesTest, CategoryTextsBecomeCodesUnlessKeptAsText)
{
    const QByteArray file = "Name;Kategorie;Zeit\nA;Senioren M35 (35-39 Jahre);0:30:00\nB;Jedermann;0:31:00\n";
    import(file);
    // The same file goes in twice, so the first two expected rows come from the default and the
    // last two from the text option. "Jedermann" has no code and is the same both ways.
    ImportOptions asText;
    asText.ageClassAsText = true;
    import(file, asText);
    EXPECT_EQ(stored(QStringLiteral("AK")),
              std::vector<QString>({"M35", "Jedermann", "Senioren M35 (35-39 Jahre)", "Jedermann"}));
}

// Places ranked by time within each race, equal times sharing the place; then the age-class
// places ranked by those places within race and class, equal places sharing the rank.
TEST_F(ImportRulesTest, PlacesFromTimesAndAgeClassPlacesWithTies)
{
    // In the 10 km race two runners at 59:59 share place 1, the next two share 3, then come 5 and
    // 6; the 5 km race starts again at 1. In M35 over 10 km the places 1, 3, 3, 5 become ranks 1,
    // 2, 2, 4. "59:59" must be read as minutes and seconds, since as text it would sort behind
    // "1:02:03", and "1:02:03,0" must tie with "1:02:03".
    ImportOptions options;
    options.computePlacesFromTime = true;
    options.computeAgeClassPlaces = true;
    // Without this the DNF row would be skipped and could not show that a runner without a time
    // gets neither place.
    options.includeNonFinishers = true;
    const ImportSummary summary = import("Stnr;Name;Wettbewerb;AK;Zeit\n"
                                         "1;A;10 km;M35;1:02:03\n"
                                         "2;B;10 km;M35;59:59\n"
                                         "3;C;10 km;M40;59:59\n"
                                         "4;D;10 km;M35;1:02:03,0\n"
                                         "5;E;10 km;M35;1:05:00\n"
                                         "6;F;5 km;M35;0:25:00\n"
                                         "7;G;10 km;M35;DNF\n"
                                         "8;H;10 km;;1:10:00\n",
                                         options);
    ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
    // Row 8 has a place but no class, so it gets no rank, and the classless runners do not form a
    // class of their own.
    EXPECT_EQ(stored(QStringLiteral("AthleteID, Platz, AKPlatz")),
              std::vector<QString>({"1|3|2", "2|1|1", "3|1|1", "4|3|2", "5|5|4", "6|1|1", "7||", "8|6|"}));
}

TEST_F(ImportRulesTest, AgeClassPlacesFromTheFilesPlacesKeepGivenValues)
{
    ImportOptions options;
    options.computeAgeClassPlaces = true;
    options.includeNonFinishers = true;
    import("Platz;AK-Platz;Name;AK\n1;;A;W30\n2;;B;W30\n2;;C;W30\n4;9;D;W30\nDSQ;;E;W30\n5;;F;M30\n", options);
    // D keeps the 9 of the file although three runners of W30 stand ahead, which would make it 4.
    // "DSQ" stays as the place text but is no number to rank by, so E gets nothing. F is alone in
    // M30 and ranks first despite place 5.
    EXPECT_EQ(stored(QStringLiteral("Platz, AKPlatz")),
              std::vector<QString>({"1|1", "2|2", "2|2", "4|9", "DSQ|", "5|1"}));
}

// Rows whose file had the values and rows that got them computed are stored alike.
TEST_F(ImportRulesTest, ComputedValuesAreStoredLikeGivenOnes)
{
    import("Platz;AK-Platz;Stnr;Name;AK;Zeit\n1;1;7;Adler;M30;0:30:00\n2;1;8;Biber;W35;0:31:00\n");
    ImportOptions options;
    options.computeAgeClasses = true;
    options.computeAgeClassPlaces = true;
    options.computePlacesFromTime = true;
    // The year fixes the computed classes to those of the first file: 2026 less 1996 is 30 and
    // M30, less 1991 is 35 and W35. The times give places 1 and 2, and each runner is alone in a
    // class and ranks first there.
    options.datum = QStringLiteral("01.05.2026");
    import("Stnr;Name;JG;Geschlecht;Zeit\n7;Adler;1996;m;0:30:00\n8;Biber;1991;w;0:31:00\n", options);
    // RaceID is part of the comparison, so both imports must also arrive at the same race id.
    const std::vector<QString> rows = stored(QStringLiteral("RaceID, AthleteID, Name, AK, Leistung, Platz, AKPlatz"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], rows[2]);
    EXPECT_EQ(rows[1], rows[3]);
}

// The shape of one widely used export: qualifiers in the header, categories as long texts,
// non-finishers without place.
TEST_F(ImportRulesTest, AQualifiedExportImportsRightTheFirstTime)
{
    ImportOptions options;
    // Naming the event keeps the warning about a missing one away, so that the check for no
    // warnings at all can hold.
    options.wettkampf = QStringLiteral("Herbstlauf");
    const ImportSummary summary = import("Platz/Punkte;Stnr;Name;Vorname;Verein/Team;Kategorie;Zeit [h:mm:ss]\n"
                                         "1.;17;Adler;Anna;LG Nord;Seniorinnen W35 (35-39 Jahre);0:41:07\n"
                                         "2.;18;Biber;Bernd;;Senioren M40 (40-44 Jahre);0:42:00\n"
                                         ";19;Chen;Carl;;Senioren M40 (40-44 Jahre);DNF\n",
                                         options);
    // The DNF row is left out because non-finishers are not asked for, and it is counted under its
    // reason. A skipped row alone is no warning.
    EXPECT_EQ(summary.Text(), QStringLiteral("2 Teilnehmer importiert, 1 übersprungen (1 ohne Zeit)"));
    EXPECT_EQ(summary.warnings, QStringList());
    EXPECT_TRUE(summary.ColumnsText().contains(QStringLiteral("Platz ← „Platz/Punkte“")))
        << summary.ColumnsText().toStdString();
    // The place loses its dot, "1." being stored as 1, and the empty club of the second row stays
    // empty.
    EXPECT_EQ(stored(QStringLiteral("Platz, Name, Verein, AK, Leistung")),
              std::vector<QString>({"1|Adler|LG Nord|W35|0:41:07", "2|Biber||M40|0:42:00"}));
}

TEST_F(ImportRulesTest, EachWarningOfTheSummary)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        ImportOptions options;
        const char *warning;
    };
    ImportOptions event;
    event.wettkampf = QStringLiteral("Stadtlauf");
    // A copy of the options with the event, so the class cases do not also warn that the event is
    // missing.
    ImportOptions classes = event;
    classes.computeAgeClasses = true;
    const Case cases[] = {
        {"no place and no time", "Stnr;Name\n1;A\n", event,
         "Die Datei hat weder eine Spalte für den Platz noch eine für die Zeit"},
        {"start number twice", "Stnr;Name;Lauf;Platz\n7;A;10 km;1\n7;B;10 km;2\n7;C;5 km;1\n", event,
         "Startnummer 7 zweimal in „10 km“ (Zeilen 2 und 3)"},
        {"start number twice, one race", "Stnr;Name;Platz\n7;A;1\n8;B;2\n7;C;3\n", event,
         "Startnummer 7 zweimal (Zeilen 2 und 4)"},
        {"no event", "Name;Platz\nA;1\n", {}, "Die Datei nennt keinen Wettkampf"},
        {"place column unmapped", "Name;Platz;Zielzeit (Uhrzeit);Platz\nA;1;10:31:00;1\n", event,
         "Die Spalte „Zielzeit (Uhrzeit)“ sieht nach Platz, Zeit oder Name aus"},
        {"name column unmapped", "Stnr;Platz;Läufer/in Name\n1;1;A\n", event,
         "Die Spalte „Läufer/in Name“ sieht nach Platz, Zeit oder Name aus"},
        {"classes without birth year", "Name;Platz\nA;1\n", classes, "Die Altersklassen wurden nicht berechnet"},
        {"classes for the current year", "Name;Platz;JG;m/w\nA;1;1990;m\n", classes,
         "Die Altersklassen wurden für das Jahr"},
    };
    for (const Case &c : cases) {
        const ImportSummary summary = import(c.file, c.options);
        ASSERT_TRUE(summary.Ok()) << c.name << ": " << summary.error.toStdString();
        // Only the expected warning is looked for, so a case may give others besides it.
        EXPECT_TRUE(summary.Report().contains(QStringLiteral("Warnung: ") + QString::fromUtf8(c.warning)))
            << c.name << ": " << summary.Report().toStdString();
    }
    // A file that needs no warning gets none, and a row without a name is named among the skipped.
    const ImportSummary clean =
        import("Platz;Stnr;Name;Zeit;Zwischenzeit 5 km;Rückstand\n1;1;A;0:30:00;;\n2;2;;0:31:00;;\n", event);
    // "Zwischenzeit 5 km" and "Rückstand" fill no field here and yet are not reported, unlike
    // "Zielzeit (Uhrzeit)" above.
    EXPECT_EQ(clean.warnings, QStringList());
    EXPECT_TRUE(clean.Text().contains(QStringLiteral("Zeile 3: kein Name"))) << clean.Text().toStdString();
}

// A file built piece by piece warns as a whole: a start number of the first piece seen again in
// the second, the missing event once.
TEST(ImportRowBuilderPieces, WarningsCountOverEveryPiece)
{
    // The mapping goes by position: the first cell of each record is the start number, the second
    // the name. With no race column all records count as one race.
    const QVector<ImportField> mapping = {ImportField::AthleteID, ImportField::Name};
    ImportRowBuilder::Builder builder(mapping, ImportOptions());
    const auto record = [](int line, const char *id, const char *name) {
        return ImportRecord {line, QStringList {QString::fromUtf8(id), QString::fromUtf8(name)}};
    };
    // Add returns the rows of its own piece only, here two and then one. The repeated 7 is still
    // built: a start number seen twice warns but drops no row.
    EXPECT_EQ(builder.Add({record(2, "7", "Adler"), record(3, "8", "Biber")}).rows.size(), 2u);
    EXPECT_EQ(builder.Add({record(4, "7", "Chen")}).rows.size(), 1u);
    // Asked for after the last piece, since the repeat shows only there. The whole list is
    // compared, so the order counts too: repeats first, then the missing event, which two pieces
    // must not report twice.
    EXPECT_EQ(builder.Warnings(),
              QStringList({QStringLiteral("Startnummer 7 zweimal (Zeilen 2 und 4)"),
                           QStringLiteral("Die Datei nennt keinen Wettkampf und keiner wurde angegeben; [Wettkampf] "
                                          "bleibt auf den Urkunden leer.")}));
}

// Start numbers are the same exactly when their texts are: "7" is not "007", numbers too long
// for an integer and texts with letters still meet their twins, and a race apart keeps its own.
TEST(ImportRowBuilderPieces, StartNumbersTwiceAreTheSameText)
{
    const QVector<ImportField> mapping = {ImportField::AthleteID, ImportField::Name, ImportField::Lauf};
    ImportOptions event;
    event.wettkampf = QStringLiteral("Stadtlauf");
    ImportRowBuilder::Builder builder(mapping, event);
    std::vector<ImportRecord> records;
    int line = 1;
    for (const char *id :
         {"7", "007", "0", "00", "12345678901234567890", "A7", "12345678901234567890", "A7", "7 ", "7"})
        records.push_back({++line, {QString::fromUtf8(id), QStringLiteral("N"), QStringLiteral("10 km")}});
    records.push_back({++line, {QStringLiteral("7"), QStringLiteral("N"), QStringLiteral("5 km")}});
    EXPECT_EQ(builder.Add(records).rows.size(), records.size());
    EXPECT_EQ(builder.Warnings(),
              QStringList({QStringLiteral("Startnummer 12345678901234567890 zweimal in „10 km“ (Zeilen 6 und 8)"),
                           QStringLiteral("Startnummer A7 zweimal in „10 km“ (Zeilen 7 und 9)"),
                           QStringLiteral("Startnummer 7 zweimal in „10 km“ (Zeilen 2 und 11)")}));
}

TEST_F(ImportRulesTest, OverridesByHeaderSetOrSkipColumns)
{
    ImportOptions options;
    // "zeit" still finds the column "Zeit", so case does not matter, and None switches off a
    // column the guess would have used: the times are not stored. "Nr" is not named here and keeps
    // its guessed field.
    options.columnOverrides = {{QStringLiteral("Läufer"), ImportField::Name},
                               {QStringLiteral("zeit"), ImportField::None},
                               {QStringLiteral("Rg"), ImportField::Platz}};
    const QByteArray file = "Rg;Nr;Läufer;Zeit\n1;7;Adler;0:30:00\n2;8;Biber;0:31:00\n";
    const ImportSummary summary = import(file, options);
    ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("Platz, AthleteID, Name, Leistung")),
              std::vector<QString>({"1|7|Adler|", "2|8|Biber|"}));

    // This replaces all three overrides. One that names no column of the file refuses the whole
    // import instead of being passed over, so the results still hold just the two rows of the
    // first run.
    options.columnOverrides = {{QStringLiteral("Zielzeit"), ImportField::Leistung}};
    const ImportSummary unknown = import(file, options);
    EXPECT_FALSE(unknown.Ok());
    EXPECT_TRUE(unknown.error.contains(QStringLiteral("keine Spalte „Zielzeit“"))) << unknown.error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("Name")).size(), 2u);
}

TEST_F(ImportRulesTest, ADryRunShowsTheStoredRowsAndWritesNothing)
{
    // The bytes of the whole file are kept, because a count of rows would miss any other change to
    // it.
    const QByteArray before = lbtest::readFile(results);
    ImportOptions options;
    options.dryRun = true;
    options.computePlacesFromTime = true;
    const ImportSummary summary = import("Nr;Name;Zeit\n7;Adler;0:31:00\n8;Biber;0:30:00\n", options);
    ASSERT_TRUE(summary.Ok()) << summary.error.toStdString();
    EXPECT_TRUE(summary.dryRun);
    // In a dry run this counts the rows that an import would have stored.
    EXPECT_EQ(summary.imported, 2);
    ASSERT_EQ(summary.firstRows.size(), 2u);
    // The rows stay in file order, so Biber is second although the faster time earns place 1.
    // Computed values and the race id are already filled in, so the preview shows more than the
    // cells of the file.
    EXPECT_EQ(summary.firstRows[1].join(u'|'), QStringLiteral("R01|8|Biber|||||||0:30:00|1||||"));
    EXPECT_EQ(lbtest::readFile(results), before);
}

}   // namespace
