// The data shipped beside the executable, as the build lays it out: the background pictures,
// the sample template and results, the web template page and the help page. Database files
// are read through the program's own stores on copies, so the shipped files stay untouched.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/WebPage.h"
#include "store/AbsDatabase.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"
#include "store/TemplateStore.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

using lbtest::programDir;
using lbtest::querySqlite;

namespace {

// Resolves a path against the program's directory, so the tests read the files where the built
// program stands. Nothing here checks that the file exists; a missing one shows up in the caller's
// own assertions.
QString shipped(const QString &relative)
{
    return QDir(programDir()).filePath(relative);
}

// A file that cannot be opened records a failure but does not stop the test, and the caller gets
// an empty array. Callers that go on to work with the content therefore assert that it is not
// empty.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

// Copies a shipped file into dir and returns the copy's path.
QString copyOf(const QTemporaryDir &dir, const QString &relative)
{
    // The folders of the relative path are dropped, so the copy lies directly in dir. QFile::copy
    // does not overwrite, so a second file of the same name in the same dir would fail the
    // expectation below.
    const QString copy = dir.filePath(QFileInfo(relative).fileName());
    EXPECT_TRUE(QFile::copy(shipped(relative), copy)) << relative.toStdString();
    // QFile::copy carries the permissions of the source over. If the shipped file is read-only,
    // the copy would be too, and a store that has to add columns could not write to it.
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

// --- background pictures -----------------------------------------------------------------

constexpr double kPixelsPerMm = 620.0 / 210.0;

// Turns millimetres on a page 210 mm wide into pixels of a picture 620 wide, about 2.95 pixels per
// mm. The cast cuts off the fraction: 25 mm is 73.8 and becomes 73, 195 mm is 575.7 and becomes
// 575. Both corner points belong to the rectangle.
QRect mmRect(double left, double top, double right, double bottom)
{
    return QRect(QPoint(int(left * kPixelsPerMm), int(top * kPixelsPerMm)),
                 QPoint(int(right * kPixelsPerMm), int(bottom * kPixelsPerMm)));
}

// Returns the lowest lightness in the area, so a single dark pixel decides the result. The search
// starts at 255, the top of the lightness range, which is also the answer for an empty area. The
// loops run up to and including bottom() and right(), because QRect counts those as its last row
// and column. The area has to lie inside the image.
int darkestLightness(const QImage &image, const QRect &area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, QColor(image.pixel(x, y)).lightness());
    return darkest;
}

// Counts pixels in which green clearly dominates, over the same inclusive bounds as
// darkestLightness.
int greenPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // Green has to lead red by more than 30 and blue by more than 15. The frame colour
            // 88,157,103 leads by 69 and 54 and counts; a grey pixel has equal channels and does
            // not, however dark it is.
            const QColor c(image.pixel(x, y));
            if (c.green() > c.red() + 30 && c.green() > c.blue() + 15)
                ++count;
        }
    return count;
}

TEST(SamplePictures, BackgroundsAreA4JpegsAt75Dpi)
{
    for (const char *relative : {"Ehrenblatt/Templates/UrkundeGruen.jpg", "UrkundeLeer.jpg"}) {
        SCOPED_TRACE(relative);
        QImageReader reader(shipped(QLatin1String(relative)));
        // Makes the reader look at the bytes instead of the file suffix, so a PNG renamed to .jpg
        // fails the next line. It has to be set before format() is asked.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // At 75 dots per inch, 620 pixels are 209.97 mm and 877 pixels are 297.01 mm, which is A4
        // to within a fraction of a pixel.
        EXPECT_EQ(image.size(), QSize(620, 877));
        // An inch is 0.0254 m. The resolution is held as whole dots per metre, so 75 dpi comes
        // back as about 2953 dots, or 75.006 dpi; rounding takes up that difference.
        EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 75);
        EXPECT_EQ(qRound(image.dotsPerMeterY() * 0.0254), 75);
    }
}

TEST(SamplePictures, GreenBackgroundHasFrameAndLaurelAndLightTextAreas)
{
    const QImage image(shipped(QStringLiteral("Ehrenblatt/Templates/UrkundeGruen.jpg")));
    ASSERT_FALSE(image.isNull());

    // Where the sample template puts its lines: the title down to the performance line across
    // the page, and the footer strip. JPEG noise aside, these stay near white.
    EXPECT_GE(darkestLightness(image, mmRect(25, 57, 195, 212)), 225) << "body";
    // The strip spans pixels 47 to 590 across and 823 to 856 down. It ends above the lower frame
    // line sampled at y 865 and left of the one at x 607, so the frame cannot darken the result.
    EXPECT_GE(darkestLightness(image, mmRect(16, 279, 200, 290)), 225) << "footer";

    // The frame is drawn in the title colour (RGB 88,157,103) on all four sides.
    for (const QPoint &onFrame : {QPoint(12, 438), QPoint(607, 438), QPoint(310, 12), QPoint(310, 865)}) {
        // The four points lie about 12 pixels in from the middle of each side. A tolerance of 25
        // per channel leaves room for JPEG compression while still telling the title colour from
        // white paper.
        const QColor c(image.pixel(onFrame));
        EXPECT_NEAR(c.red(), 88, 25) << onFrame.x() << "," << onFrame.y();
        EXPECT_NEAR(c.green(), 157, 25) << onFrame.x() << "," << onFrame.y();
        EXPECT_NEAR(c.blue(), 103, 25) << onFrame.x() << "," << onFrame.y();
    }

    // Laurel above the title and below the performance line.
    EXPECT_GT(greenPixels(image, mmRect(80, 8, 130, 52)), 800) << "emblem";
    // The area is 474 by 184 pixels, about 87,000 in all, so 3000 green ones are roughly 3.4
    // percent. That leaves the drawing free to change but fails if the branches are gone.
    EXPECT_GT(greenPixels(image, mmRect(25, 215, 185, 277)), 3000) << "branches";
}

TEST(SamplePictures, BlankBackgroundIsPlainAndLight)
{
    const QImage image(shipped(QStringLiteral("UrkundeLeer.jpg")));
    ASSERT_FALSE(image.isNull());
    // The limit is lower than the 225 asked of the green picture's text areas, because here the
    // whole sheet is measured, edges included.
    EXPECT_GE(darkestLightness(image, image.rect()), 180);
    EXPECT_EQ(greenPixels(image, image.rect()), 0);
}

// --- sample template -----------------------------------------------------------------------

TEST(SampleTemplate, LoadsWithEveryElementAtTheCatalogueDefaults)
{
    // Declared first so that it is destroyed last: the query and the database object are gone
    // before the directory deletes the copy they work on.
    QTemporaryDir dir;
    const QString file = copyOf(dir, QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));

    // Start from names only, so a missing row shows as empty values instead of defaults.
    TemplateElements rows = ElementCatalogue();
    // The name and the hint survive; the other fields become empty and visible becomes false. What
    // the comparisons below find in them must therefore have come from Load.
    for (TemplateElement &e : rows)
        e = TemplateElement {e.element, false, {}, {}, {}, {}, {}, {}, {}, {}, e.hint};

    // The query works through this database object, so the file name has to be set before Load
    // runs.
    ABSDatabase db(QStringLiteral("Urkunden"));
    db.SetDatabaseFileName(file);
    ABSQuery query(db);
    ASSERT_TRUE(TemplateStore::Load(query, rows));

    // The sample keeps three boxes inside the sheet, where the catalogue's length reaches past it.
    const QHash<int, QString> narrower {
        {ElDSp2, QStringLiteral("150")}, {ElDMResults, QStringLiteral("90")}, {ElDTFooterR, QStringLiteral("75")}};
    // Both lists use the element number as index, so the same i picks the wanted and the loaded
    // row of one element.
    for (int i = 0; i < ElementCount; ++i) {
        const TemplateElement &want = ElementCatalogue()[i];
        const TemplateElement &got = rows[i];
        SCOPED_TRACE(want.element.toStdString());
        EXPECT_EQ(got.contents, want.contents);
        // For the background row just the contents are compared. Position, length, font and colour
        // are checked for the text elements.
        if (i == ElBGFile)
            continue;
        EXPECT_TRUE(got.visible);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        // value() falls back to the catalogue's length for an element that is not in the table
        // above, so the three narrowed boxes are the sole exceptions allowed.
        EXPECT_EQ(got.l, narrower.value(i, want.l));
        // Left edge plus length, both in millimetres, must not pass the 210 mm width of the sheet.
        // A box at x 30 with length 150 ends at 180 and fits; with length 190 it would end at 220
        // and fail.
        EXPECT_LE(got.x.toDouble() + got.l.toDouble(), 210.0);
        EXPECT_EQ(got.fontName, want.fontName);
        EXPECT_EQ(got.fontSize, want.fontSize);
        EXPECT_EQ(got.fkuz, want.fkuz);
        EXPECT_EQ(got.colour, want.colour);
    }
    // The contents already equal the catalogue's, so this also requires the catalogue to have a
    // default text for the left footer.
    EXPECT_FALSE(rows[ElDTFooterL].contents.isEmpty());
}

TEST(SampleTemplate, TableHoldsOneRowPerTextElementWithExactFlagsAndItsPicture)
{
    // Reads the stored rows directly instead of through TemplateStore, so the flags are seen
    // exactly as they lie in the file.
    const QString file = shipped(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));
    // There is no ORDER BY, so the comparison by index below depends on the order in which the
    // table itself yields its rows.
    const auto textfields = querySqlite(
        file, QStringLiteral("SELECT Element, Visible, Fett, Kursiv, Unterstrichen, Zentriert FROM Textfields"));
    // Stops the test on a wrong count, since the loop indexes the rows up to TextElementCount.
    ASSERT_EQ(int(textfields.size()), TextElementCount);
    for (int i = 0; i < TextElementCount; ++i) {
        SCOPED_TRACE(i);
        // Column 0 is the element's name; columns 1 to 5 are the flags, with Visible held to the
        // same two letters as the four style flags.
        EXPECT_EQ(textfields[i][0], ElementCatalogue()[i].element);   // catalogue order
        // The page layout takes a style flag only when it is exactly "Y".
        for (int c = 1; c < textfields[i].size(); ++c)
            EXPECT_TRUE(textfields[i][c] == QLatin1String("Y") || textfields[i][c] == QLatin1String("N"))
                << textfields[i][c].toStdString();
    }

    const auto background = querySqlite(file, QStringLiteral("SELECT BackgroundFile FROM Template"));
    // Must stop the test on any other count, because the next line reads the first row without
    // asking.
    ASSERT_EQ(background.size(), 1u);
    EXPECT_TRUE(QFileInfo(QFileInfo(file).dir().filePath(background[0][0])).isFile())
        << "the picture lies beside the template";
}

// --- sample results ------------------------------------------------------------------------

TEST(SampleResults, ShipsTheTableWithoutTheColumnsTheProgramAdds)
{
    // Each row that SQLite returns for table_info describes one column of the table, with the
    // column's name at index 1.
    const auto info = querySqlite(shipped(QStringLiteral("Ehrenblatt/Results/Results.abs")),
                                  QStringLiteral("PRAGMA table_info(RaceRecords)"));
    QSet<QString> columns;
    for (const QStringList &row : info)
        columns.insert(row[1]);
    const QSet<QString> expected = {"RaceID",    "AthleteID", "Name",     "Vorname", "Verein",
                                    "Lauf",      "AK",        "Leistung", "Platz",   "AKPlatz",
                                    "Wettkampf", "Ort",       "Datum",    "TagDD",   "JahrYY"};
    // Comparing sets ignores the column order but catches a missing column as well as an extra
    // one. PlatzNr, which the next test reads after OpenForOutput, is not in the list, so a
    // shipped file that had been opened that way would fail here.
    EXPECT_EQ(columns, expected);
}

TEST(SampleResults, OpensForOutputWithTwoRacesOfPlausibleRows)
{
    QTemporaryDir dir;
    // Opening for output can add columns to the file, so this has to work on a copy.
    const QString file = copyOf(dir, QStringLiteral("Ehrenblatt/Results/Results.abs"));

    ABSDatabase db(QStringLiteral("Namen"));
    ABSQuery query(db);
    ASSERT_TRUE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_GE(query.RecordCount(), 10);
    EXPECT_LE(query.RecordCount(), 16);

    QStringList races;        // in print order, each race once
    QSet<QString> pdfNames;   // the web export names each PDF RaceID + AthleteID
    bool germanLetters = false;
    for (query.First(); !query.Eof(); query.Next()) {
        // Reads from the record the query stands on, so its results belong to the current pass of
        // the loop.
        auto value = [&](const char *column) { return query.FieldByName(QLatin1String(column)).AsString(); };
        const QString race = value("Lauf");
        EXPECT_FALSE(race.isEmpty());
        // A race that differs from the last one seen opens a new block. With the order A, A, B, A
        // the last row finds A already in the list and fails, and the list grows to three entries.
        if (races.isEmpty() || races.last() != race) {
            EXPECT_FALSE(races.contains(race)) << "each race forms one block";
            races << race;
        }
        // The two parts are joined without a separator, so R1 with 12 and R11 with 2 would both
        // give R112. The set keeps such a name once, which the size comparison after the loop
        // notices.
        pdfNames.insert(value("RaceID") + value("AthleteID"));
        EXPECT_EQ(value("Wettkampf"), QStringLiteral("Lindenhainer Herbstlauf"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$")).match(value("Datum")).hasMatch());
        // In a date of the form dd.mm.yyyy the first two characters are the day and the last two
        // the short year, so the separate columns must agree with the full date.
        EXPECT_EQ(value("TagDD"), value("Datum").left(2));
        EXPECT_EQ(value("JahrYY"), value("Datum").right(2));
        // PlatzNr is not one of the shipped columns, so it can be read here because opening the
        // copy added it. A place of zero or less fails.
        EXPECT_GT(query.FieldByName(QStringLiteral("PlatzNr")).AsInteger(), 0);
        // The flag stays set once a letter is found, so one umlaut or ß in one name or club of the
        // whole file is enough.
        for (const char *c : {"Name", "Vorname", "Verein"})
            germanLetters = germanLetters || QRegularExpression(QStringLiteral("[äöüÄÖÜß]")).match(value(c)).hasMatch();
    }
    EXPECT_EQ(races.size(), 2);
    EXPECT_EQ(pdfNames.size(), query.RecordCount()) << "no two athletes share a PDF file";
    EXPECT_TRUE(germanLetters);
}

// --- web template --------------------------------------------------------------------------

class WebTemplate : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on non-empty
    // bytes and decoded lines.
    void SetUp() override
    {
        bytes = readBytes(shipped(QStringLiteral("Ehrenblatt/Templates/Kranzvorlage/index.htm")));
        ASSERT_FALSE(bytes.isEmpty());
        QStringDecoder cp1252("windows-1252");
        // Which encodings can be asked for by name depends on how Qt was built, so the decoder is
        // checked before its result is used.
        ASSERT_TRUE(cp1252.isValid());
        // The pair \r\n stands first in the alternation. Otherwise a Windows line end would be
        // split twice and leave an empty line behind each real one.
        lines = QString(cp1252(bytes)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    }

    // Index of the first line holding text, as the export finds its markers; -1 if none.
    int lineOf(const QString &text) const
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }

    // The undecoded file, for the encoding checks; lines holds the same file as text, for the
    // checks of markers and content.
    QByteArray bytes;
    QStringList lines;
};

TEST_F(WebTemplate, IsWindows1252AndSaysSo)
{
    EXPECT_TRUE(bytes.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"));
    EXPECT_TRUE(bytes.contains("Windows-1252")) << "a comment names the file's encoding";
    // A UTF-8 byte order mark would make browsers read the page as UTF-8, whatever the meta tag
    // declares.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // German letters are single bytes, not UTF-8 sequences.
    EXPECT_TRUE(bytes.contains("Gl\xFC"
                               "ckwunsch"));
    // fromLatin1 turns each byte into the character of the same number, so the pattern sees raw
    // bytes. In UTF-8 an ü is the pair C3 BC, which would match; the single byte FC does not.
    EXPECT_FALSE(
        QRegularExpression(QStringLiteral("\u00C3[\u0080-\u00BF]")).match(QString::fromLatin1(bytes)).hasMatch());
}

TEST_F(WebTemplate, MarkersStandOnceEachInTheOrderOfThePage)
{
    const QStringList markers = {"[Ehrenblatt]", "<!--[BlockRepeat]-->", "[BlockHeader]", "<!--[LineRepeat]-->",
                                 "[Pos]",        "[NameVorname]",        "[Verein]",      "[Leistung]",
                                 "[Urkunde]",    "<!--[/LineRepeat]-->"};
    const QString text = lines.join(QLatin1Char('\n'));
    // Starts at -1, the value lineOf gives for a missing marker, so even the first marker has to
    // be found to pass the comparison.
    int previous = -1;
    for (const QString &marker : markers) {
        SCOPED_TRACE(marker.toStdString());
        EXPECT_EQ(text.count(marker), 1);
        const int at = lineOf(marker);
        // The comparison is strict, so two markers on the same line fail as well as two in the
        // wrong order.
        EXPECT_GT(at, previous);
        previous = at;
    }
    // The head links the stylesheet; the title line is the page heading.
    const int title = lineOf(QStringLiteral("[Ehrenblatt]"));
    EXPECT_LT(lineOf(QStringLiteral("href=\"index_htm_files/style.css\"")), title);
    EXPECT_TRUE(lines[title].contains(QStringLiteral("<h1>")));
    // The closing part ends the table and the page.
    const int end = lineOf(QStringLiteral("<!--[/LineRepeat]-->"));
    // A missing end tag gives -1 and fails here too.
    EXPECT_GT(lineOf(QStringLiteral("</table>")), end);
    EXPECT_GT(lineOf(QStringLiteral("</html>")), end);
}

TEST_F(WebTemplate, EmptyValuesCanOnlyEmptyTheirOwnCell)
{
    // A line whose placeholder gets an empty value vanishes as a whole, and the repeated parts
    // are converted character by character (an "&" would come out as "&#38;"). So each
    // placeholder of the repeated parts stands alone on its line, and those parts hold no
    // entity.
    for (const char *placeholder : {"[BlockHeader]", "[Pos]", "[NameVorname]", "[Verein]", "[Leistung]", "[Urkunde]"})
        EXPECT_EQ(lines[lineOf(QLatin1String(placeholder))].trimmed(), QLatin1String(placeholder));

    const int title = lineOf(QStringLiteral("[Ehrenblatt]"));
    EXPECT_FALSE(lines[title].contains(QLatin1Char('&')));
    // Runs from the line that opens the block up to, but not including, the line that ends the
    // repeated rows.
    for (int i = lineOf(QStringLiteral("<!--[BlockRepeat]-->")); i < lineOf(QStringLiteral("<!--[/LineRepeat]-->"));
         ++i)
        EXPECT_FALSE(lines[i].contains(QLatin1Char('&'))) << lines[i].toStdString();
}

TEST_F(WebTemplate, CompanionFilesThePageUsesAreShipped)
{
    const QDir folder(shipped(QStringLiteral("Ehrenblatt/Templates/Kranzvorlage")));
    // The captured group is the path without the quotes. Links that lead elsewhere than
    // index_htm_files do not match and are left alone.
    const QRegularExpression reference(QStringLiteral("(?:href|src)=\"(index_htm_files/[^\"]+)\""));
    int found = 0;
    for (const QString &line : lines)
        for (auto m = reference.globalMatch(line); m.hasNext(); ++found) {
            const QString file = m.next().captured(1);
            EXPECT_TRUE(QFileInfo(folder.filePath(file)).isFile()) << file.toStdString();
        }
    // Without a minimum, a page in which the pattern matched nothing would pass the loop above.
    EXPECT_GE(found, 2);   // stylesheet and logo
}

// --- the whole sample project through the web export --------------------------------------

TEST(SampleProject, WebExportGivesAWellFormedPageWithOneLinkedRowPerAthlete)
{
    QTemporaryDir dir;
    // The copied folder keeps its name, so the project lies in dir as Ehrenblatt, where the paths
    // below expect it.
    ASSERT_TRUE(FileCopy::Copy(shipped(QStringLiteral("Ehrenblatt")), dir.path(), FileCopy::Collision::Replace));
    // Created ahead of the core and the commands, so that it is in place when the export runs.
    lbtest::MessageRecorder messages;
    DataCore core;
    core.ProgramDir = programDir();
    lbtest::FakeOutputHost host;
    host.showPreview = false;
    host.templatePath = dir.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));
    host.resultsPath = dir.filePath(QStringLiteral("Ehrenblatt/Results/Results.abs"));
    host.webOutDir = dir.filePath(QStringLiteral("Web"));
    CommandGate gate;
    OutputCommands commands(core, host, gate);
    // Turns the program's own exception into a test failure that shows its message.
    try {
        commands.RunCommand(OutputKind::WebExport);
    } catch (const ELorbeerblatt &e) {
        FAIL() << e.message().toStdString();
    }
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();

    // The expected number is counted from the results file, so athletes can be added to the sample
    // without changing the checks below.
    const int athletes = int(querySqlite(host.resultsPath, QStringLiteral("SELECT * FROM RaceRecords")).size());
    const QDir web(host.webOutDir);
    EXPECT_EQ(int(QDir(web.filePath(QStringLiteral("PDF"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size()),
              athletes);
    EXPECT_TRUE(QFileInfo(web.filePath(QStringLiteral("index_htm_files/style.css"))).isFile());

    // The exported page is Windows-1252, so it has to be decoded before it can be compared with
    // text.
    const QString page = WebPage::DecodeWindows1252(readBytes(web.filePath(QStringLiteral("index.htm"))));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Urkunden Lindenhainer Herbstlauf</h1>")));
    EXPECT_EQ(page.count(QStringLiteral("<tr class=\"lauf\">")), 2);
    EXPECT_EQ(page.count(QStringLiteral("<tr")), page.count(QStringLiteral("</tr>")));
    EXPECT_EQ(page.count(QStringLiteral("<tbody>")), page.count(QStringLiteral("</tbody>")) + 1)
        << "one body per race; the end tag of all but the last is implied by the next";

    // Every athlete row has its seven cells, an empty club included, and a link to its PDF.
    const QRegularExpression link(QStringLiteral("<a href=\"\\./PDF/([^\"]+)\">Urkunde</a>"));
    int links = 0;
    for (auto m = link.globalMatch(page); m.hasNext(); ++links) {
        const QString pdf = m.next().captured(1);
        // The link's own text decides which file is looked for, so a link whose name differs from
        // the written PDF fails.
        EXPECT_TRUE(QFileInfo(web.filePath(QStringLiteral("PDF/") + pdf)).isFile()) << pdf.toStdString();
    }
    EXPECT_EQ(links, athletes);
    // Twelve athletes, for example, need 84 cells; an empty value that took its whole cell away
    // would leave 83.
    EXPECT_EQ(page.count(QStringLiteral("<td class=")), 7 * athletes);
    // Letters outside ASCII appear as numeric references in the repeated parts: ß is 223 and ü is
    // 252.
    EXPECT_TRUE(page.contains(QStringLiteral("Wei&#223;m&#252;ller, J&#252;rgen")));
}

// --- help page -----------------------------------------------------------------------------

TEST(HelpPage, OpensAtItsBeginningAndCoversTheWorkflowOfAnEvent)
{
    const QString path = shipped(QStringLiteral("Lorbeerblatt.html"));
    const QByteArray bytes = readBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder call returns a lazy object; storing it in a QString is what runs the decoding.
    // hasError() tells something about the file only after that.
    const QString html = utf8(bytes);
    EXPECT_FALSE(utf8.hasError());
    EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));

    QTextBrowser browser;
    // The window is far smaller than the page needs, so the scroll bar has room to move and its
    // value of 0 below says something.
    browser.resize(700, 500);
    browser.setSource(QUrl::fromLocalFile(path));
    EXPECT_EQ(browser.documentTitle(), QStringLiteral("Lorbeerblatt – Hilfe"));
    EXPECT_EQ(browser.verticalScrollBar()->value(), 0);

    // The rendered text is searched instead of the source, so tags inside a phrase do not hide it.
    const QString text = browser.toPlainText();
    for (const char *phrase :
         {"Neu aus Template anlegen", "Konfiguration der Pfade", "Template für Urkunden", "Urkundenvorlage einrichten",
          "[Vorname] [Name]", "44001", "Druckvorschau anzeigen", "WebExport",
          "Feldnamen anstelle von Inhalten anzeigen", "Template oder/und Ergebnisse können nicht geöffnet werden."})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
}

TEST(HelpPage, EveryLinkInsideThePageHasItsTarget)
{
    const QString html = QString::fromUtf8(readBytes(shipped(QStringLiteral("Lorbeerblatt.html"))));
    QSet<QString> anchors;
    // Gathers the targets first, so a link may point forwards or backwards in the page. The
    // pattern expects name as the first attribute of the anchor.
    for (auto m = QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(html); m.hasNext();)
        anchors.insert(m.next().captured(1));
    int links = 0;
    // Matches links that begin with #, that is, jumps within the page. Links to other places are
    // not counted.
    for (auto m = QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html); m.hasNext(); ++links) {
        const QString target = m.next().captured(1);
        EXPECT_TRUE(anchors.contains(target)) << target.toStdString();
    }
    // Keeps the test from passing on a page where the pattern finds no links.
    EXPECT_GE(links, 5);
}

}   // namespace
