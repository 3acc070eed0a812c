// The web export from end to end: real template and results files, the web export command,
// the PDFs read back with poppler, the page read back as bytes, and the page opened
// in headless Chromium.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/ExportFolder.h"
#include "certificate/OutputCommands.h"
#include "certificate/SerialMaker.h"
#include "certificate/WebPage.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"
#include "ui/ReportDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using lbtest::readFile;
using lbtest::u;
using lbtest::writeFile;

// A template page that shows each rule of the page on its own line (Windows-1252 bytes).
const QByteArray TestPage =
    "<html><head>&nbsp;Kopf \xe4</head>\r\n"   // head: copied byte for byte
    "<h1>[Ehrenblatt] [Pos] \xe4</h1>\r\n"     // title line: converted
    "<p>Mitte &nbsp;\xe4</p>\n"                // middle: copied byte for byte
    "<!--[BlockRepeat]-->\r\n"
    "<h2>[BlockHeader] [BlockHeader]</h2>\r\n"   // only the first placeholder
    "<!--[LineRepeat]-->\r\n"
    "<tr><td>[Pos]</td><td>[NameVorname]</td><td>[Leistung]</td><td>[Urkunde]</td><td>[Ort]</td></tr>\r"
    "<td>[Verein] &nbsp;</td>\r\n"
    "<!--[/LineRepeat]-->\r\n"
    "</table>\r\n"
    "</html>";

// Builds one results row. The argument order is not the field order: the result stands last in the
// signature so that it can default to "0:40:00", but goes in ahead of the place. The fixed values
// at the end give every row age class place "1" and the event title "Stadtlauf €"; a test that
// needs others changes the fields of the returned row.
lbtest::ResultRow row(const char *race, const char *athlete, const char *name, const char *vorname, const char *verein,
                      const char *lauf, const char *ak, const char *platz, const char *leistung = "0:40:00")
{
    // The fields are filled by position, so a new field in the row type shifts the values after it
    // unless this list is changed with it.
    return {u(race),     u(athlete), u(name), u(vorname),       u(verein),       u(lauf),        u(ak),
            u(leistung), u(platz),   u("1"),  u("Stadtlauf €"), u("Lindenhain"), u("18.10.2026")};
}

// count athletes of one race, start numbers 0001, 0002, ... in the order of their places.
std::vector<lbtest::ResultRow> numberedRows(int count)
{
    std::vector<lbtest::ResultRow> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(row("R", QByteArray::number(i).rightJustified(4, '0').constData(), "Name", "Vorname", "V",
                           "10 km", "M40", QByteArray::number(i).constData()));
    return rows;
}

// The DOM of a page after its scripts ran, from headless Chromium; empty with the reason
// in error when the browser gave none. The page is local: no name is resolved, so nothing
// leaves the machine.
QString dumpDom(const QString &chromium, const QUrl &url, QString *error)
{
    // A fresh profile for each call keeps cache and settings of one run out of the next. It is
    // declared before the process, so it is destroyed after it: on an early return the process is
    // killed and waited for first, then its profile folder is removed.
    QTemporaryDir profile;
    QStringList args = {u("--headless"),
                        u("--disable-gpu"),
                        u("--disable-quic"),
                        u("--no-first-run"),
                        u("--disable-background-networking"),
                        u("--disable-component-update"),
                        u("--disable-sync"),
                        u("--no-default-browser-check"),
                        u("--disable-dev-shm-usage"),
                        u("--host-resolver-rules=MAP * ~NOTFOUND"),
                        u("--user-data-dir=") + profile.path()};
    // Chromium refuses to start as root with its sandbox on, which is the usual case in a
    // container.
    if (geteuid() == 0)
        args << u("--no-sandbox");
    // Fully encoded, so that spaces and letters outside ASCII in the path or the query reach the
    // browser as percent escapes whatever the locale of the process is.
    args << u("--dump-dom") << url.toString(QUrl::FullyEncoded);
    QProcess browser;
    browser.start(chromium, args);
    // The wait also ends with false when the browser could not be started at all, so this text
    // covers that case as well as a run longer than two minutes.
    if (!browser.waitForFinished(120000)) {
        *error = u("chromium did not finish");
        return QString();
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // The error channel is used only when no DOM came, because Chromium writes notices there in
    // good runs too.
    if (dom.isEmpty())
        *error = QString::fromLocal8Bit(browser.readAllStandardError());
    return dom;
}

class WebExportTest : public ::testing::Test
{
protected:
    // A failed ASSERT in here keeps the test body from running. The export folder is deliberately
    // only named and not created, since several tests conclude from its absence that nothing was
    // written.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        projectDir = dir.filePath(QStringLiteral("Projekt"));
        // No line here passes this path on to the host or the command, yet the export reads its
        // page from this folder. Renaming it in this place alone would part the tests from the
        // page that is exported.
        webTemplateDir = projectDir + QStringLiteral("/Kranzvorlage");
        // Two levels that are both missing, so that the export has to create the parent too, and a
        // test can look into "Web" for leftovers beside "Export".
        exportDir = dir.filePath(QStringLiteral("Web/Export"));
        // Creates the project folder on the way, which the template and results files below are
        // written into.
        ASSERT_TRUE(QDir().mkpath(webTemplateDir + QStringLiteral("/index_htm_files/bilder")));
        core.ProgramDir = lbtest::programDir();
        host.templatePath = lbtest::makeTemplateFile(projectDir);
        host.webOutDir = exportDir;
        host.showPreview = false;
        writeFile(webTemplateDir + QStringLiteral("/index_htm_files/style.css"), "body { color: navy; }");
        writeFile(webTemplateDir + QStringLiteral("/index_htm_files/bilder/logo.svg"), "<svg/>");
        writeTemplatePage(TestPage);
    }

    void writeTemplatePage(const QByteArray &bytes) { writeFile(webTemplateDir + QStringLiteral("/index.htm"), bytes); }

    // Writes the rows to the results file and points the host at it. A test that needs a second
    // set of results after a run calls makeResultsFile itself with another file name.
    void setResults(const std::vector<lbtest::ResultRow> &rows)
    {
        host.resultsPath = lbtest::makeResultsFile(projectDir, rows);
    }

    // Two races with two athletes each, in print order (race, then age class).
    void setTwoRaces()
    {
        // The rows are stored out of order on purpose: A4, A2, A1, A3 go in, and R1A1, R1A2, R2A3,
        // R2A4 must come out. Two of them carry a gap: Nowak has no place and Dahl no club, which
        // makes the template lines with these placeholders vanish. The club of Öz is markup that
        // must arrive as text.
        setResults({row("R2", "A4", "Nowak", "Piotr", "Łódź", "5 km", "W30", ""),
                    row("R1", "A2", "Dahl", "Ben", "", "10 km", "W40", "2", "0:45:10"),
                    row("R1", "A1", "Berg", "Anna", "Müller & Söhne", "10 km", "M40", "1", "0:40:00"),
                    row("R2", "A3", "Öz", "Ça", "<script>alert('x')</script>", "5 km", "M30", "1", "0:20:05")});
    }

    // Runs the command as the button does; an error comes back as its text.
    QString runExport()
    {
        try {
            commands.RunCommand(OutputKind::WebExport);
        } catch (const ELorbeerblatt &e) {
            return e.message();
        }
        return QString();
    }

    // Exports the shipped sample project with its own web template.
    void exportSample()
    {
        // Works on a copy, so that neither the export nor a test that edits the results touches
        // the shipped sample. The copy keeps the name of the source folder, hence "/Ehrenblatt" in
        // the paths below.
        const QString copy = dir.filePath(u("Beispiel"));
        ASSERT_TRUE(QDir().mkpath(copy));
        ASSERT_TRUE(FileCopy::Copy(lbtest::programDir() + u("/Ehrenblatt"), copy, FileCopy::Collision::Replace));
        host.templatePath = copy + u("/Ehrenblatt/Templates/UTemplate001.abs");
        host.resultsPath = copy + u("/Ehrenblatt/Results/Results.abs");
        ASSERT_EQ(runExport(), QString());
        ASSERT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    }

    QByteArray pageBytes() const { return readFile(exportDir + QStringLiteral("/index.htm")); }

    QStringList pageLines() const
    {
        // CR LF after every line, the last one included.
        const QByteArray bytes = pageBytes();
        // EXPECT is used here because ASSERT compiles only in functions that return nothing. The
        // lines are returned even after a failure, so the comparison in the test still shows the
        // difference.
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Splitting at LF leaves an empty part after the last line end, which is dropped:
        // "a\r\nb\r\n" gives "a\r", "b\r" and "". An empty page still splits into one empty part,
        // so removeLast() has something to remove.
        QList<QByteArray> rawLines = bytes.split('\n');
        rawLines.removeLast();
        QStringList lines;
        for (const QByteArray &line : rawLines) {
            EXPECT_TRUE(line.endsWith('\r')) << line.constData();
            lines << WebPage::DecodeWindows1252(line.left(line.size() - 1));
        }
        return lines;
    }

    QStringList pdfFiles() const
    {
        // Hidden files are listed too, so a leftover whose name starts with a dot would show up in
        // a comparison. Folders are left out, and a missing folder gives an empty list.
        return QDir(exportDir + QStringLiteral("/PDF")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static QString pdfText(const QString &path)
    {
        // The last "-" sends the text to standard output. With the white space reduced to single
        // blanks, a search for "Anna Berg" does not depend on how the layout mode spaces the
        // words.
        return lbtest::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .simplified();
    }

    static QString pdfInfo(const QString &path) { return lbtest::runTool(QStringLiteral("pdfinfo"), {path}); }

    static QString infoField(const QString &info, const QString &name)
    {
        // The multiline option lets ^ and $ match at each line of the tool's output, so "Pages:
        // 1" gives "1" for the name "Pages". Without a match the captured text is empty, and the
        // comparison in the test fails with that.
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(name), QRegularExpression::MultilineOption);
        return re.match(info).captured(1).trimmed();
    }

    QTemporaryDir dir;
    QString projectDir, webTemplateDir, exportDir;
    lbtest::MessageRecorder messages;
    DataCore core;
    lbtest::FakeOutputHost host;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
};

// The expected page follows from TestPage. Lines without a value to fill in are copied, while a
// line that takes one is converted as a whole: its "&nbsp;" becomes "&#38;nbsp;" and its letters
// outside ASCII become numeric references. TestPage ends its lines with CR LF, LF, a lone CR and,
// at the very end, nothing; in the page each one ends with CR LF.
TEST_F(WebExportTest, BuildsThePageOfTwoRacesLineByLine)
{
    setTwoRaces();
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();

    const QByteArray bytes = pageBytes();
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
    // Checked on the raw bytes: the letter must still be the single byte of Windows-1252, and the
    // entity in the head must not have been escaped.
    EXPECT_TRUE(bytes.startsWith("<html><head>&nbsp;Kopf \xe4</head>\r\n")) << "head byte for byte";

    // The link name is race and athlete joined, R1 and A1 giving R1A1.pdf. [Ort] stays as it
    // stands, since the row part does not fill in that placeholder, although the results do hold a
    // location.
    const QString row1 = u("<tr><td>1</td><td>Berg, Anna</td><td>0:40:00</td>"
                           "<td><a href=\"./PDF/R1A1.pdf\">Urkunde</a></td><td>[Ort]</td></tr>");
    const QString row3 = u("<tr><td>1</td><td>&#214;z, &#199;a</td><td>0:20:05</td>"
                           "<td><a href=\"./PDF/R2A3.pdf\">Urkunde</a></td><td>[Ort]</td></tr>");
    // The part from the block marker to the line marker is written once for each race, the part
    // from the line marker to its end marker once for each athlete, and the end marker itself only
    // with the closing part. A line that vanishes for an empty value loses its text but keeps its
    // line end, which is why empty strings stand in this list.
    const QStringList expected = {
        u("<html><head>&nbsp;Kopf ä</head>"),
        u("<h1>Urkunden Stadtlauf &#8364; [Pos] &#228;</h1>"),
        u("<p>Mitte &nbsp;ä</p>"),
        // race 1
        u("<!--[BlockRepeat]-->"),
        u("<h2>10 km [BlockHeader]</h2>"),
        u("<!--[LineRepeat]-->"),
        row1,
        u("<td>M&#252;ller &#38; S&#246;hne &#38;nbsp;</td>"),
        u("<!--[LineRepeat]-->"),
        u("<tr><td>2</td><td>Dahl, Ben</td><td>0:45:10</td><td><a "
          "href=\"./PDF/R1A2.pdf\">Urkunde</a></td><td>[Ort]</td></tr>"),
        QString(),   // empty club: the whole line vanishes
        // race 2
        u("<!--[BlockRepeat]-->"),
        u("<h2>5 km [BlockHeader]</h2>"),
        u("<!--[LineRepeat]-->"),
        row3,
        u("<td>&#60;script&#62;alert(&#39;x&#39;)&#60;/script&#62; &#38;nbsp;</td>"),
        u("<!--[LineRepeat]-->"),
        QString(),   // empty place: the line with [Pos] vanishes, with all its other placeholders
        u("<td>&#321;&#243;d&#378; &#38;nbsp;</td>"),   // outside the code page: references, not "?"
        // closing part, once
        u("<!--[/LineRepeat]-->"),
        u("</table>"),
        u("</html>"),
    };
    EXPECT_EQ(pageLines(), expected);

    EXPECT_EQ(pdfFiles(), (QStringList {u("R1A1.pdf"), u("R1A2.pdf"), u("R2A3.pdf"), u("R2A4.pdf")}));
    // The result is told without a box, the folder offered as a link.
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(exportDir));
    // The duration differs from run to run, so only its form is checked: digits, a comma and one
    // decimal. The folder is escaped because a path may hold characters that mean something in a
    // pattern, such as a dot.
    EXPECT_TRUE(
        QRegularExpression(u("^4 Urkunden in \\d+,\\d s nach %1 geschrieben$").arg(QRegularExpression::escape(folder)))
            .match(host.outcomeText)
            .hasMatch())
        << host.outcomeText.toStdString();
    EXPECT_EQ(host.outcomeFolder, QDir::cleanPath(exportDir));
    // One progress step for each of the four PDFs, and the display is gone again at the end. The
    // results database must be closed too, so that its file is free after the export.
    EXPECT_EQ(host.progressMaximum, 4);
    EXPECT_EQ(host.progressSteps, 4);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_FALSE(core.ABSDBNames.Connected());
}

TEST_F(WebExportTest, TheNewPlaceholdersTakeTheRowAndTheSizeOfTheRace)
{
    // Without an age class place the whole line "[AKPlatz]. in [AK]" has to vanish, although its
    // other placeholder has the value M50.
    lbtest::ResultRow noAkPlatz = row("R1", "A3", "Cramer", "Carl", "V", "10 km", "M50", "3");
    noAkPlatz.akPlatz.clear();
    // Entered last but expected first, because "10 KM" sorts ahead of "10 km". The spelling also
    // makes it a race of its own, so [Anzahl] gives 1 for it and 3 for the other. The start number
    // holds angle brackets to show that this placeholder is escaped as well.
    lbtest::ResultRow other = row("R2", "A<4>", "Dorn", "Dana", "V", "10 KM", "W30", "1");
    other.akPlatz = u("1");
    setResults({row("R1", "A1", "Berg", "Anna", "V", "10 km", "W40", "1"), noAkPlatz,
                row("R1", "A2", "Öz", "Ça", "V", "10 km", "W40", "2"), other});
    writeTemplatePage("<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader] ([Anzahl])</h2>\r\n"
                      "<!--[LineRepeat]-->\r\n<p>[Startnr] [Vorname] [Name] [AK]</p>\r\n<p>[AKPlatz]. in [AK]</p>\r\n"
                      "<!--[/LineRepeat]-->\r\n");
    ASSERT_EQ(runExport(), QString());
    // Print order: race, age class, distance, place. "10 km" and "10 KM" are two races.
    EXPECT_EQ(
        pageLines(),
        (QStringList {u("<h1>Urkunden Stadtlauf &#8364;</h1>"), u("<!--[BlockRepeat]-->"), u("<h2>10 KM (1)</h2>"),
                      u("<!--[LineRepeat]-->"), u("<p>A&#60;4&#62; Dana Dorn W30</p>"), u("<p>1. in W30</p>"),
                      u("<!--[BlockRepeat]-->"), u("<h2>10 km (3)</h2>"), u("<!--[LineRepeat]-->"),
                      u("<p>A3 Carl Cramer M50</p>"), QString(), u("<!--[LineRepeat]-->"), u("<p>A1 Anna Berg W40</p>"),
                      u("<p>1. in W40</p>"), u("<!--[LineRepeat]-->"), u("<p>A2 &#199;a &#214;z W40</p>"),
                      u("<p>1. in W40</p>"), u("<!--[/LineRepeat]-->")}));
}

TEST_F(WebExportTest, AthletesWithoutARaceComeFirstWithoutARacePart)
{
    // Print order puts the empty race first; the title takes the first row's empty event title.
    lbtest::ResultRow withoutRace = row("R0", "A0", "Ohne", "Lauf", "V", "", "M40", "1");
    // row() always sets an event title, so it has to be emptied by hand. As this row comes first,
    // the heading is left with "Urkunden " and its trailing blank.
    withoutRace.wettkampf.clear();
    setResults({row("R1", "A1", "Berg", "Anna", "V", "10 km", "W40", "1"), withoutRace});
    writeTemplatePage("<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader]</h2>\r\n"
                      "<!--[LineRepeat]-->\r\n<p>[NameVorname]</p>\r\n<!--[/LineRepeat]-->\r\n");
    ASSERT_EQ(runExport(), QString());
    // For the row without a race no block part is written at all, neither the marker nor an empty
    // heading: the line part follows directly on the title. The block part appears only when the
    // race "10 km" begins.
    EXPECT_EQ(pageLines(),
              (QStringList {u("<h1>Urkunden </h1>"), u("<!--[LineRepeat]-->"), u("<p>Ohne, Lauf</p>"),
                            u("<!--[BlockRepeat]-->"), u("<h2>10 km</h2>"), u("<!--[LineRepeat]-->"),
                            u("<p>Berg, Anna</p>"), u("<!--[/LineRepeat]-->")}));
}

TEST_F(WebExportTest, EveryPdfIsTheOnePageA4CertificateOfItsAthlete)
{
    setTwoRaces();
    // A clock that moves on by two seconds at every reading: each PDF must carry the
    // identifier of its own before-print step, whichever worker wrote it.
    const QDateTime start(QDate(2026, 10, 18), QTime(10, 0, 0));
    int readings = 0;
    core.Serials.Clock = [&] { return start.addSecs(2 * readings++); };
    ASSERT_EQ(runExport(), QString());
    ASSERT_EQ(readings, 4);
    const struct
    {
        const char *file, *athlete;
    } certificates[] = {
        {"R1A1.pdf", "Anna Berg"}, {"R1A2.pdf", "Ben Dahl"}, {"R2A3.pdf", "Ça Öz"}, {"R2A4.pdf", "Piotr Nowak"}};
    for (const auto &c : certificates) {
        const QString path = exportDir + QStringLiteral("/PDF/") + u(c.file);
        const QString info = pdfInfo(path);
        EXPECT_EQ(infoField(info, u("Pages")), u("1")) << c.file;
        EXPECT_TRUE(infoField(info, u("Page size")).startsWith(u("595"))) << info.toStdString();
        EXPECT_TRUE(infoField(info, u("Page size")).contains(u("(A4)"))) << info.toStdString();
        EXPECT_EQ(infoField(info, u("Title")), u("Urkunde001"));
        EXPECT_EQ(infoField(info, u("Author")), u("TAKTOR"));
        EXPECT_EQ(infoField(info, u("Subject")), u("Ehrenblatt"));
        EXPECT_EQ(infoField(info, u("Keywords")), u("Urkunde"));
        EXPECT_TRUE(infoField(info, u("Creator")).startsWith(u("Lorbeerblatt, Version "))) << info.toStdString();
        const int index = int(&c - certificates);
        EXPECT_EQ(infoField(info, u("Producer")),
                  SerialMaker::MakeSerialAt(start.addSecs(2 * index), u("ID: X"), QString()))
            << c.file;

        const QString text = pdfText(path);
        EXPECT_TRUE(text.contains(u(c.athlete))) << c.file << ": " << text.toStdString();
        for (const auto &other : certificates) {
            if (&other != &c) {
                EXPECT_FALSE(text.contains(u(other.athlete))) << c.file << " shows " << other.athlete;
            }
        }
    }
    EXPECT_TRUE(pdfText(exportDir + QStringLiteral("/PDF/R1A1.pdf")).contains(u("Stadtlauf €")));
}

TEST_F(WebExportTest, FieldNamesGivePlaceholderPdfsButAPageWithValues)
{
    setTwoRaces();
    // The switch applies to the certificates alone. The page keeps the real values, and the files
    // are still named after race and athlete, so the links stay right.
    host.showFieldNames = true;
    ASSERT_EQ(runExport(), QString());
    ASSERT_EQ(pdfFiles().size(), 4);
    const QString text = pdfText(exportDir + QStringLiteral("/PDF/R1A1.pdf"));
    EXPECT_TRUE(text.contains(u("[Vorname] [Name]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u("Anna")));
    const QStringList lines = pageLines();
    EXPECT_TRUE(lines.contains(u("<tr><td>1</td><td>Berg, Anna</td><td>0:40:00</td>"
                                 "<td><a href=\"./PDF/R1A1.pdf\">Urkunde</a></td><td>[Ort]</td></tr>")));
}

TEST_F(WebExportTest, FileNamesStayInThePdfFolderAndNeverOverwriteEachOther)
{
    // Each row tries one danger of joining race and athlete to a name. "1" with "23" and "12" with
    // "3" both give 123, so the second becomes 123_2. Slashes turn into underscores, and the bare
    // ".." becomes "__". "RX" counts as taken by "rx" and becomes RX_2. The age classes A to G fix
    // the print order and with it which of two equal names gets the number.
    setResults(
        {row("1", "23", "Erster", "A", "V", "Lauf", "A", "1"), row("12", "3", "Zweiter", "B", "V", "Lauf", "B", "1"),
         row("../..", "/boese", "Dritter", "C", "V", "Lauf", "C", "1"),
         row("..", "", "Vierter", "D", "V", "Lauf", "D", "1"),
         // The same name but for letter case: one file on many USB sticks and servers.
         row("r", "x", "Fuenfter", "E", "V", "Lauf", "E", "1"), row("R", "X", "Sechster", "F", "V", "Lauf", "F", "1"),
         // An identifier far longer than a file name may be.
         row(QByteArray(300, 'L').constData(), "9", "Siebter", "G", "V", "Lauf", "G", "1")});
    ASSERT_EQ(runExport(), QString());

    // The name is cut to 196 characters, which makes 200 with ".pdf". The athlete's "9" behind the
    // 300 letters is lost by that.
    const QString longName = QString(196, QLatin1Char('L')) + u(".pdf");
    // Both lists are sorted by the same function, so the comparison does not depend on how the
    // folder listing orders dots, digits and letter case.
    QStringList files = pdfFiles();
    files.sort();
    QStringList expectedFiles = {u(".._.._boese.pdf"), u("123.pdf"), u("123_2.pdf"), u("RX_2.pdf"),
                                 u("__.pdf"),          u("rx.pdf"),  longName};
    expectedFiles.sort();
    EXPECT_EQ(files, expectedFiles);
    // Nothing arrived outside the export folder.
    QStringList outside;
    // Searches the whole temporary folder. An uncleaned "../../boese" would lead from
    // Web/Export/PDF up to Web, which lies inside this search.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(u(".pdf")) && !path.startsWith(exportDir + u("/PDF/")))
            outside << path;
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(' ').toStdString();

    // Ties each link to the right content: a swap of 123.pdf and 123_2.pdf would pass the check of
    // the names but not this one. The null entry stands for the long name, which is put together
    // at run time.
    const struct
    {
        const char *file, *athlete;
    } links[] = {{"123.pdf", "A Erster"}, {"123_2.pdf", "B Zweiter"}, {".._.._boese.pdf", "C Dritter"},
                 {"__.pdf", "D Vierter"}, {"rx.pdf", "E Fuenfter"},   {"RX_2.pdf", "F Sechster"},
                 {nullptr, "G Siebter"}};
    const QString page = WebPage::DecodeWindows1252(pageBytes());
    for (const auto &l : links) {
        const QString file = l.file ? u(l.file) : longName;
        EXPECT_TRUE(page.contains(u("<a href=\"./PDF/%1\">").arg(file))) << l.athlete;
        EXPECT_TRUE(pdfText(exportDir + u("/PDF/") + file).contains(u(l.athlete))) << l.athlete;
    }
}

TEST_F(WebExportTest, APageWithoutAMarkerIsRefusedBeforeAnythingIsWritten)
{
    setTwoRaces();
    // Each page lacks exactly the marker named beside it. The third one still has the end marker,
    // which must not pass for the start marker.
    const struct
    {
        QByteArray page;
        const char *marker;
    } cases[] = {
        {"<html>\r\n<!--[BlockRepeat]-->\r\n<!--[LineRepeat]-->\r\n[Pos]\r\n", "[Ehrenblatt]"},
        {"<h1>[Ehrenblatt]</h1>\r\n<!--[LineRepeat]-->\r\n[Pos]\r\n", "<!--[BlockRepeat]-->"},
        {"<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n[Pos]\r\n<!--[/LineRepeat]-->\r\n", "<!--[LineRepeat]-->"},
    };
    for (const auto &c : cases) {
        writeTemplatePage(c.page);
        messages.clear();
        const QString error = runExport();   // raised, for the window to show
        EXPECT_TRUE(error.contains(u(c.marker))) << error.toStdString();
        EXPECT_EQ(messages.count(), 0) << c.marker;
        // The folder is checked after every case, so the cases depend on each other: one that
        // created it would make the following ones fail too.
        EXPECT_FALSE(QFileInfo::exists(exportDir)) << c.marker;
        EXPECT_FALSE(host.progressVisible);   // the clean-up ran
    }
}

TEST_F(WebExportTest, CopiesTheCompanionFilesWithoutQuestions)
{
    setTwoRaces();
    ASSERT_TRUE(QDir().mkpath(exportDir + u("/index_htm_files")));
    writeFile(exportDir + u("/index_htm_files/style.css"), "alt");
    writeFile(exportDir + u("/index_htm_files/eigene.css"), "bleibt");
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(readFile(exportDir + u("/index_htm_files/style.css")), QByteArray("body { color: navy; }"));
    EXPECT_EQ(readFile(exportDir + u("/index_htm_files/bilder/logo.svg")), QByteArray("<svg/>"));
    EXPECT_EQ(readFile(exportDir + u("/index_htm_files/eigene.css")), QByteArray("bleibt"));

    // Without companion files the copy reports it, and the export goes on.
    ASSERT_TRUE(QDir(webTemplateDir + u("/index_htm_files")).removeRecursively());
    QFile::remove(exportDir + u("/index.htm"));
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(messages.count(), 0);
    ASSERT_EQ(host.copyProblems.size(), 1);
    EXPECT_TRUE(host.copyProblems[0].contains(u("wurde nicht gefunden"))) << host.copyProblems[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(exportDir + u("/index.htm")));
    EXPECT_EQ(pdfFiles().size(), 4);
}

TEST_F(WebExportTest, AFailedExportKeepsTheOlderPageWhole)
{
    setTwoRaces();
    // A folder cannot be replaced by a file, so the second of four PDFs fails. R1A1 is finished by
    // then, while R2A3 and R2A4 would still have followed.
    ASSERT_TRUE(QDir().mkpath(exportDir + u("/PDF/R1A2.pdf")));   // a folder where a PDF must go
    writeFile(exportDir + u("/index.htm"), "alte Seite");
    const QString error = runExport();
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(exportDir + u("/index.htm")), QByteArray("alte Seite"));
    // Beside the page, only the list that names the PDFs this run put in place, for a later run.
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files | QDir::Hidden),
              (QStringList {u(".lorbeerblatt-export"), u("index.htm")}));
    // As one PDF after the other: the one before it is in place, none after it, no leftovers.
    EXPECT_EQ(QDir(exportDir + u("/PDF")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList {u("R1A1.pdf"), u("R1A2.pdf")}));
    // The listing above shows files and folders alike, so this tells the finished PDF from the
    // folder that was put in the way under the name R1A2.pdf.
    EXPECT_TRUE(QFileInfo(exportDir + u("/PDF/R1A1.pdf")).isFile());
    // The clean-up ran after the error.
    EXPECT_FALSE(host.progressVisible);
    EXPECT_FALSE(core.ABSDB.Connected());
    EXPECT_FALSE(core.ABSDBNames.Connected());
}

// Many certificates in work at once: the one that cannot be put in place ends the run as it
// would one after the other, whichever worker finished which file first.
TEST_F(WebExportTest, AFailureAmongManyKeepsEveryPdfBeforeItAndNoneAfterIt)
{
    setResults(numberedRows(300));
    ASSERT_TRUE(QDir().mkpath(exportDir + u("/PDF/R0150.pdf")));   // a folder where a PDF must go
    writeFile(exportDir + u("/index.htm"), "alte Seite");

    const QString error = runExport();
    EXPECT_TRUE(error.contains(u("R0150.pdf"))) << error.toStdString();
    EXPECT_EQ(pageBytes(), QByteArray("alte Seite"));
    QStringList before;
    for (int i = 1; i <= 150; ++i)
        before << u("R%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(exportDir + u("/PDF")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              before);
    EXPECT_EQ(infoField(pdfInfo(exportDir + u("/PDF/R0149.pdf")), u("Pages")), u("1"));
}

TEST_F(WebExportTest, ASecondExportRemovesOnlyThePdfsItsPreviousRunWrote)
{
    setTwoRaces();
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(pdfFiles(), (QStringList {u("R1A1.pdf"), u("R1A2.pdf"), u("R2A3.pdf"), u("R2A4.pdf")}));
    // Files the export did not write, one of them named in a list changed by hand.
    writeFile(exportDir + u("/PDF/eigene.pdf"), "eigene");
    // Lies beside the page and not in the PDF folder, where the lines added to the list below
    // point.
    writeFile(exportDir + u("/notizen.pdf"), "Notizen");
    QFile list(exportDir + u("/.lorbeerblatt-export"));
    // Appended, so that the four true entries stay in force. Of the added lines, the first two
    // lead to notizen.pdf by a detour out of the PDF folder, and the third names the PDF folder
    // itself. The next run must not delete any of these.
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write("PDF/../notizen.pdf\n../Export/notizen.pdf\nPDF/\n");
    list.close();

    // The next event, one race of it: the other race's PDFs go, once the new page is there.
    host.resultsPath = lbtest::makeResultsFile(
        projectDir, {row("R5", "A7", "Adler", "Eva", "", "Halbmarathon", "W50", "1", "1:40:00")}, u("Neu.abs"));
    ASSERT_EQ(runExport(), QString());
    // The four earlier PDFs are gone because the list named them; eigene.pdf lies in the same
    // folder but was never listed, so it stays.
    EXPECT_EQ(pdfFiles(), (QStringList {u("R5A7.pdf"), u("eigene.pdf")}));
    EXPECT_TRUE(QFile::exists(exportDir + u("/notizen.pdf")));
    EXPECT_TRUE(pageBytes().contains("R5A7.pdf"));
    // The list is written anew with the files of this run alone; neither the old names nor the
    // lines added by hand are carried over.
    EXPECT_EQ(ExportFolder::ReadList(exportDir + u("/.lorbeerblatt-export")), QStringList {u("PDF/R5A7.pdf")});
}

TEST_F(WebExportTest, AnExportIntoANewFolderPutsItInPlaceWholeOrLeavesNothing)
{
    setTwoRaces();
    {
        // The small disk exists only within this block, so the host has to be pointed back to
        // exportDir before the second export.
        lbtest::FullDisk disk;
        host.webOutDir = disk.path() + u("/Lauf/Export");
        EXPECT_FALSE(runExport().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(host.webOutDir));
        // Beside it no half-written folder either.
        EXPECT_EQ(QDir(disk.path() + u("/Lauf")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
    host.webOutDir = exportDir;
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(pdfFiles(), (QStringList {u("R1A1.pdf"), u("R1A2.pdf"), u("R2A3.pdf"), u("R2A4.pdf")}));
    EXPECT_TRUE(QFile::exists(exportDir + u("/index_htm_files/style.css")));
    // Nothing but the finished folder may remain in "Web", so no half-written folder of the good
    // run is left beside it either.
    EXPECT_EQ(QDir(dir.filePath(u("Web"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList {u("Export")});
}

TEST_F(WebExportTest, RemovesTheTemporaryPdfsOfAKilledExportAndNothingElse)
{
    setTwoRaces();
    const QString pdfDir = exportDir + u("/PDF/");
    // A folder and a link whose names look like temporary PDFs. The folder must stay along with
    // the file in it, and neither the link nor the file it leads to may be removed.
    ASSERT_TRUE(QDir().mkpath(pdfDir + u("Ordner.pdf.part")));
    writeFile(pdfDir + u("Ordner.pdf.part/drin.pdf.part"), "im Unterordner");
    writeFile(dir.filePath(u("ziel.pdf.part")), "Ziel des Links");
    ASSERT_TRUE(QFile::link(dir.filePath(u("ziel.pdf.part")), pdfDir + u("link.pdf.part")));
    // Left by a killed export: one of this export's own names, and names of earlier results.
    const QStringList ours = {u("R1A1.pdf.part"), u("R9Z9.pdf.part"), u("123_2.pdf.part"), u(".R.pdf.part")};
    // Not names this program writes.
    const QStringList others = {u("Notizen.part"),  u("R1A1.pdf.part.bak"),
                                u("R1A1.PDF.part"), u(".pdf.part"),
                                u("a:b.pdf.part"),  u("R1A1.pdf.part.part"),
                                u("eigene.pdf"),    QString(197, QLatin1Char('L')) + u(".pdf.part")};
    // Of the names in others, one lacks ".pdf" before ".part", one has more behind it, one has the
    // extension in capitals, one has nothing before it and one holds a colon. The long one has 197
    // letters, one more than the longest name the export gives.
    for (const QString &name : ours + others)
        writeFile(pdfDir + name, "alt");

    ASSERT_EQ(runExport(), QString());
    QStringList expected = others + QStringList {u("Ordner.pdf.part"), u("link.pdf.part"), u("R1A1.pdf"),
                                                 u("R1A2.pdf"),        u("R2A3.pdf"),      u("R2A4.pdf")};
    expected.sort();
    // Includes system entries, because Qt counts a link with a missing target among them: had the
    // target been deleted, the link would still be listed here and the check of the target below
    // would name the real loss.
    QStringList left = QDir(pdfDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(pdfDir + u("Ordner.pdf.part/drin.pdf.part")), QByteArray("im Unterordner"));
    EXPECT_EQ(readFile(dir.filePath(u("ziel.pdf.part"))), QByteArray("Ziel des Links"));
    EXPECT_TRUE(readFile(pdfDir + u("R1A1.pdf")).startsWith("%PDF"));
}

// "Abbrechen" in the status window while the 120th of 1000 certificates is made.
TEST_F(WebExportTest, AStoppedExportKeepsItsCertificatesAndTheOlderPage)
{
    const std::vector<lbtest::ResultRow> rows = numberedRows(1000);
    setResults(rows);
    ASSERT_TRUE(QDir().mkpath(exportDir));
    writeFile(exportDir + u("/index.htm"), "alte Seite");
    ReportDevices devices;
    core.Reports.SetOutputDevices(&devices);
    QString statusAtClick;
    host.onProgressStep = [&] {
        if (host.progressPosition == 120) {
            ASSERT_TRUE(devices.StatusWindow());
            statusAtClick = devices.StatusWindow()->StatusText();
            devices.StatusWindow()->CancelButton()->click();
        }
    };

    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(host.outcomeText, u("Abgebrochen nach 120 von 1000 Urkunden"));
    EXPECT_TRUE(host.outcomeFolder.isEmpty());
    EXPECT_TRUE(statusAtClick.startsWith(u("Erzeuge Urkunde "))) << statusAtClick.toStdString();
    EXPECT_TRUE(devices.StatusWindow()->isHidden());
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.progressSteps, 120);

    // The older page whole, no temporary file beside it or among the PDFs.
    EXPECT_EQ(pageBytes(), QByteArray("alte Seite"));
    // Beside the page, only the list that names the PDFs this run put in place, for a later run.
    EXPECT_EQ(QDir(exportDir).entryList(QDir::Files | QDir::Hidden),
              (QStringList {u(".lorbeerblatt-export"), u("index.htm")}));
    QStringList first120;
    for (int i = 1; i <= 120; ++i)
        first120 << u("R%1.pdf").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(exportDir + u("/PDF")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              first120);

    // The next export is not stopped by the earlier click.
    host.onProgressStep = nullptr;
    host.resultsPath = lbtest::makeResultsFile(projectDir, {rows.begin(), rows.begin() + 3}, u("Drei.abs"));
    ASSERT_EQ(runExport(), QString());
    EXPECT_TRUE(host.outcomeText.startsWith(u("3 Urkunden in "))) << host.outcomeText.toStdString();
    EXPECT_TRUE(pageBytes().contains("R0003.pdf"));
}

TEST_F(WebExportTest, AFullDiskIsNamedAsTheReasonAndLeavesNoPartOfAFile)
{
    setTwoRaces();
    lbtest::FullDisk disk;
    // The member itself is changed, because pageBytes() and pdfFiles() read from it. The folder is
    // created beforehand, so this is an export into an existing folder, where finished PDFs may
    // stay after a failure.
    exportDir = disk.path() + u("/Export");
    host.webOutDir = exportDir;
    ASSERT_TRUE(QDir().mkpath(exportDir));
    writeFile(exportDir + u("/index.htm"), "alte Seite");

    const QString error = runExport();
    EXPECT_TRUE(error.contains(u("Kein Speicherplatz mehr auf dem Datenträger"))) << error.toStdString();
    EXPECT_FALSE(error.contains(u("Unbekannter Fehler"))) << error.toStdString();
    EXPECT_EQ(readFile(exportDir + u("/index.htm")), QByteArray("alte Seite"));
    // Only whole PDFs are in place: each one reads back as a one-page certificate.
    for (const QString &name : pdfFiles()) {
        EXPECT_TRUE(name.endsWith(u(".pdf"))) << name.toStdString();
        EXPECT_TRUE(infoField(pdfInfo(exportDir + u("/PDF/") + name), u("Pages")) == u("1")) << name.toStdString();
    }
    // Four PDFs would mean that they all fitted, and the test would then say nothing about running
    // out of space in the middle.
    EXPECT_LT(pdfFiles().size(), 4);
}

TEST_F(WebExportTest, AMissingTemplatePageOrExportFolderStopsWithAMessage)
{
    setTwoRaces();
    QFile::remove(webTemplateDir + u("/index.htm"));
    EXPECT_TRUE(runExport().contains(u("index.htm")));
    EXPECT_FALSE(QFileInfo::exists(exportDir));

    writeTemplatePage(TestPage);
    // An empty setting must stop the command with a text that names the missing folder, rather
    // than be taken for the current directory.
    host.webOutDir.clear();
    EXPECT_TRUE(runExport().contains(u("Web-Export")));

    // The web template's own folder as export folder: the template page is not overwritten.
    host.webOutDir = webTemplateDir + u("/");
    const QString error = runExport();
    EXPECT_TRUE(error.contains(u("Vorlage"))) << error.toStdString();
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(readFile(webTemplateDir + u("/index.htm")), TestPage);
    EXPECT_FALSE(QFileInfo::exists(webTemplateDir + u("/PDF")));
}

TEST_F(WebExportTest, StaysResponsiveAndAClickMeanwhileRunsAfterwards)
{
    std::vector<lbtest::ResultRow> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back(row("R", QByteArray::number(i).constData(), "Name", "Vorname", "V", "Lauf", "AK", "1"));
    setResults(rows);

    // A timer that fires while the export works, and a second click that it brings.
    int ticks = 0, exportsSeen = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            exportsSeen = int(pdfFiles().size());
            commands.RunCommandOrDefer(OutputKind::WebExport);
        }
    });
    timer.start();
    ASSERT_EQ(runExport(), QString());
    EXPECT_GT(ticks, 0) << "no events were processed during the export";
    EXPECT_LT(exportsSeen, 40);
    EXPECT_EQ(gate.PendingCount(), 1) << "the click waits for the running export";
    const QByteArray first = pageBytes();

    // The waiting export runs once the first has ended and gives the same page.
    QFile::remove(exportDir + u("/index.htm"));
    for (int i = 0; i < 200 && !QFileInfo::exists(exportDir + u("/index.htm")); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    timer.stop();
    EXPECT_EQ(pageBytes(), first);
    EXPECT_EQ(pdfFiles().size(), 40);
}

TEST_F(WebExportTest, ASecondExportGivesTheSameFiles)
{
    setTwoRaces();
    ASSERT_EQ(runExport(), QString());
    const QByteArray first = pageBytes();
    // The PDFs of the first run are still in the folder, yet their names must not count as taken:
    // a second set such as R1A1_2.pdf would make more than four files.
    ASSERT_EQ(runExport(), QString());
    EXPECT_EQ(pageBytes(), first);
    EXPECT_EQ(pdfFiles().size(), 4);
}

// The exported page in a real browser: one link per athlete, each to its own PDF.
TEST_F(WebExportTest, ChromiumFindsOneLinkPerAthleteAndEveryPdf)
{
    const QString chromium = QStandardPaths::findExecutable(u("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium); the browser check is skipped";

    // The third athlete gives the file name "R 7#1.pdf". In a link the blank and the "#" have to
    // be encoded, as the browser would otherwise take "#1" for a position within the page and ask
    // for another file.
    setResults({row("1", "23", "Erster", "A", "V", "Lauf", "A", "1"),
                row("12", "3", "Zweiter", "B", "<b>fett</b>", "Lauf", "B", "2"),
                row("R 7", "#1", "Dritter", "C", "V", "<i>Lauf 2</i>", "C", "1")});
    ASSERT_EQ(runExport(), QString());

    QString error;
    const QString dom = dumpDom(chromium, QUrl::fromLocalFile(exportDir + u("/index.htm")), &error);
    ASSERT_FALSE(dom.isEmpty()) << error.toStdString();

    // The DOM is written out from what the browser understood. Text comes out with &lt; whatever
    // reference the page used for it, while a real element would appear as a tag.
    EXPECT_FALSE(dom.contains(u("<b>fett</b>"))) << "a value became markup";
    EXPECT_TRUE(dom.contains(u("&lt;b&gt;fett&lt;/b&gt;")));
    EXPECT_FALSE(dom.contains(u("<i>"))) << "a race name became markup";

    const QRegularExpression link(u("<a href=\"([^\"]*)\">Urkunde</a>"));
    QStringList targets;
    for (auto it = link.globalMatch(dom); it.hasNext();)
        targets << it.next().captured(1);
    ASSERT_EQ(targets.size(), 3) << dom.toStdString();
    QStringList files;
    for (const QString &target : targets) {
        // Resolves the link against the address of the page, as a click would, and turns its
        // percent escapes back into the file name.
        const QUrl url = QUrl::fromLocalFile(exportDir + u("/index.htm")).resolved(QUrl(target));
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile())) << target.toStdString();
        files << QFileInfo(url.toLocalFile()).fileName();
    }
    EXPECT_EQ(files, (QStringList {u("R 7#1.pdf"), u("123.pdf"), u("123_2.pdf")}));   // "<i>..." sorts first
}

// The sample's page as the HTML 4.01 validator reads it: the template, the values and the
// search script together give a valid page in Windows-1252.
TEST_F(WebExportTest, TheSamplePageIsValidHtml)
{
    const QString validator = QStandardPaths::findExecutable(u("onsgmls"));
    const QString catalog = u("/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc");
    if (validator.isEmpty() || !QFileInfo::exists(catalog))
        GTEST_SKIP() << "onsgmls or the HTML 4.01 document types are missing (Debian packages opensp, "
                        "w3c-sgml-lib); the validation is skipped";
    exportSample();
    const QByteArray bytes = pageBytes();
    EXPECT_TRUE(bytes.contains("charset=windows-1252"));
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
    EXPECT_TRUE(bytes.contains("Wei&#223;m&#252;ller, J&#252;rgen"));

    QProcess check;
    // An environment set on a process replaces the inherited one, so the two settings are added to
    // a copy of it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u("SP_CHARSET_FIXED"), u("YES"));
    environment.insert(u("SP_ENCODING"), u("WINDOWS-1252"));
    check.setProcessEnvironment(environment);
    // With -s the validator prints no parse result; faults go to the error channel and make the
    // exit code differ from zero.
    check.start(validator, {u("-s"), u("-c"), catalog, exportDir + u("/index.htm")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().constData();
}

// On the sample page an empty age class or place leaves no label behind (the phone's cards
// show the labels), and the age class wraps inside its column instead of running on.
TEST_F(WebExportTest, TheSamplePageLabelsOnlyValuesThatAreThere)
{
    const QString copy = dir.filePath(u("Beispiel"));
    ASSERT_TRUE(FileCopy::Copy(lbtest::programDir() + u("/Ehrenblatt"), copy, FileCopy::Collision::Replace));
    host.templatePath = copy + u("/Ehrenblatt/Templates/UTemplate001.abs");
    host.resultsPath = copy + u("/Ehrenblatt/Results/Results.abs");
    // The change has to fall between the copy and the export, which is why exportSample(), which
    // does both in one go, is not used here.
    lbtest::runSqlite(host.resultsPath, u("UPDATE RaceRecords SET AKPlatz = NULL WHERE rowid = 1;"));
    ASSERT_EQ(runExport(), QString());
    const QStringList lines = pageLines();
    int labelled = 0, unlabelled = 0;
    // Looks at each cell's opening line and the line after it. The bound keeps that next line
    // within the list.
    for (int i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != u("<td class=\"akplatz\">"))
            continue;
        const QString value = lines[i + 1];
        if (value.isEmpty())
            ++unlabelled;   // the whole line went with the empty value
        else {
            EXPECT_TRUE(
                QRegularExpression(u("^<span class=\"beschriftung\">AK-Platz </span>\\S+$")).match(value).hasMatch())
                << value.toStdString();
            ++labelled;
        }
    }
    // Together these are the 12 athletes of the sample, of whom exactly the one changed above has
    // no age class place.
    EXPECT_EQ(labelled, 11);
    EXPECT_EQ(unlabelled, 1);

    const QString css = QString::fromUtf8(readFile(exportDir + u("/index_htm_files/style.css")));
    EXPECT_FALSE(QRegularExpression(u("\\.ak \\{[^}]*nowrap")).match(css).hasMatch());
    // Labels put in by the style sheet would show even in front of an empty value; here they have
    // to be part of the line that vanishes with it.
    EXPECT_FALSE(css.contains(u("::before")));
}

// The sample page's search in a real browser: the address fills the search field, and only
// the matching athletes and their races stay shown.
TEST_F(WebExportTest, ChromiumShowsOnlyTheAthletesTheAddressSearchesFor)
{
    const QString chromium = QStandardPaths::findExecutable(u("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium); the browser check is skipped";
    exportSample();
    // The expected file names are read from the sample's own results, race and athlete joined as
    // in the export, and already sorted for the comparison below.
    const std::vector<QStringList> rows =
        lbtest::querySqlite(host.resultsPath, u("SELECT RaceID || AthleteID FROM RaceRecords ORDER BY 1"));
    QStringList everyone;
    for (const QStringList &r : rows)
        everyone << r.at(0) + u(".pdf");
    ASSERT_EQ(everyone.size(), 12);

    // Covers both ways of passing the search, after "?" and after "#". "+" stands for a blank, so
    // "felsberg+Fuchs" is two words, and an empty search shows everybody just as no search does.
    const struct
    {
        const char *address;   // after index.htm
        QStringList shown;     // PDFs of the rows that stay shown
        int racesShown;
    } cases[] = {
        {"", everyone, 2},
        {"?q=", everyone, 2},
        {"?q=Wei%C3%9Fm%C3%BCller", {u("R01A0103.pdf")}, 1},   // surname with letters outside ASCII
        {"#q=A0204", {u("R02A0204.pdf")}, 1},                  // start number, after "#"
        {"?q=gr%C3%BCnwald", {u("R01A0102.pdf"), u("R01A0106.pdf"), u("R02A0204.pdf")}, 2},   // club, any case
        {"?q=felsberg+Fuchs", {u("R02A0203.pdf")}, 1},                                        // every word must match
        {"?q=Muller", {u("R01A0103.pdf")}, 1},                                                // accents do not count
        {"?q=%3Cb%3Eniemand", {}, 0},
    };
    // A row hidden by the script carries the inline style, which is the first group; for a shown
    // row that group is empty. The second group is the content of the row, which may run over
    // several lines.
    const QRegularExpression rowPattern(u("<tr class=\"teilnehmer\"( style=\"display: none;\")?>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression pdfPattern(u("href=\"\\./PDF/([^\"]+)\""));
    for (const auto &c : cases) {
        // The address is appended as text and then parsed, so that "?" and "#" begin a query or a
        // fragment. As part of a local file name they would be encoded.
        const QUrl url(QUrl::fromLocalFile(exportDir + u("/index.htm")).toString() + u(c.address));
        QString error;
        const QString dom = dumpDom(chromium, url, &error);
        ASSERT_FALSE(dom.isEmpty()) << c.address << ": " << error.toStdString();

        QStringList shown, all;
        for (auto it = rowPattern.globalMatch(dom); it.hasNext();) {
            const QRegularExpressionMatch row = it.next();
            const QString pdf = pdfPattern.match(row.captured(2)).captured(1);
            all << pdf;
            if (row.captured(1).isEmpty())
                shown << pdf;
        }
        all.sort();
        shown.sort();
        // Hidden rows stay in the document, so every athlete must be found in each case, whatever
        // the search shows.
        EXPECT_EQ(all, everyone) << c.address;
        EXPECT_EQ(shown, c.shown) << c.address;
        // Each race is one table body, and the sample has two. A body without the inline style is
        // shown, so the two counts must add up to 2: a search with hits in one race gives 1 and 1.
        EXPECT_EQ(dom.count(u("<tbody>")), c.racesShown) << c.address;
        EXPECT_EQ(dom.count(u("<tbody style=\"display: none;\">")), 2 - c.racesShown) << c.address;
        EXPECT_TRUE(dom.contains(u("<form class=\"suche\" id=\"suche\" action=\"\" style=\"\">"))) << c.address;
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(dom.contains(u("Keine Treffer"))) << c.address;
        } else if (c.shown != everyone) {
            EXPECT_TRUE(dom.contains(u("%1 von 12 Teilnehmenden").arg(c.shown.size()))) << c.address;
        }
    }
}

}   // namespace
