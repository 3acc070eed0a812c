// The finish-line server over real HTTP on 127.0.0.1, serving a real template and results
// file: the form page, certificates found by start number and surname (equal to the web
// export's files), the German answers and the per-address limits, a changed results file
// seen at the next request, the kiosk's PIN, the poster's QR code.

#include "certificate/CertificateSelection.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/WebPage.h"
#include "net/CertificateCache.h"
#include "net/CertificateServer.h"
#include "net/NameFold.h"
#include "net/ServePages.h"
#include "tests/support/ChromiumPipe.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HttpClient.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using lbtest::u;

// The template page of the test project. It does not contain the words Startnummer or Nachname, so
// a test that finds them in an answer has found the form. The viewport line makes a phone browser
// lay the page out at its real width.
const QByteArray TestPage =
    "<html>\r\n<head><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<link rel=\"stylesheet\" href=\"index_htm_files/style.css\"></head>\r\n<body>\r\n"
    "<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader]</h2>\r\n<!--[LineRepeat]-->\r\n"
    "<p>[NameVorname] [Startnr]\r\n[Urkunde]\r\n</p>\r\n<!--[/LineRepeat]-->\r\n</body></html>\r\n";

// Joins the words of a page with blanks and the pages with a bar, so two PDFs compare equal when
// they hold the same words in the same order on the same pages. Their bytes need not match.
QString words(const std::vector<lbtest::PdfPageWords> &pages)
{
    QStringList text;
    for (const lbtest::PdfPageWords &page : pages) {
        QStringList line;
        for (const lbtest::PdfWord &word : page)
            line << word.text;
        text << line.join(' ');
    }
    return text.join(QStringLiteral(" | "));
}

// Builds a small project on disk for each test. A test changes settings first and then calls
// start(), because the server is given them when it is constructed; after that it sends requests
// to port.
class ServeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        project = dir.filePath(QStringLiteral("Projekt"));
        // mkpath creates the folders in between too, so this one call makes room for the template
        // page and its stylesheet.
        ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/Kranzvorlage/index_htm_files")));
        lbtest::writeFile(project + QStringLiteral("/Kranzvorlage/index.htm"), TestPage);
        lbtest::writeFile(project + QStringLiteral("/Kranzvorlage/index_htm_files/style.css"), "p{color:green}");
        // The template names its picture without a folder, and the next line writes that picture
        // beside it.
        templatePath = lbtest::makeTemplateFile(project, QStringLiteral("Hintergrund.jpg"));
        lbtest::writeBackgroundPicture(project + QStringLiteral("/Hintergrund.jpg"));
        // Start number 7 ran in two races, 12 has a surname with ß, and 13/a holds a slash that
        // cannot stand in a file name. The export names files race plus number, so these rows give
        // names such as R17.pdf, R27.pdf and R112.pdf.
        resultsPath = lbtest::makeResultsFile(
            project,
            {lbtest::herbstlaufRow("R1", "7", "Jürgen", "Müller-Lüdenscheidt", "10 km", "M40", "1"),
             lbtest::herbstlaufRow("R2", "7", "Jürgen", "Müller-Lüdenscheidt", "5 km", "M40", "3"),
             lbtest::herbstlaufRow("R1", "12", "Anna", "Groß", "10 km", "W30", "2"),
             lbtest::herbstlaufRow("R1", "13/a", "Eva", "Ode", "10 km", "W30", "3")});
        settings.limits.threads = 2;
    }

    void start()
    {
        server = std::make_unique<CertificateServer>(settings);
        server->SetFiles(templatePath, resultsPath, lbtest::programDir());
        // Port 0 lets the system pick a free port, so a port already in use cannot disturb the
        // test. Start returns an error text, and an empty one means success.
        ASSERT_EQ(server->Start(QStringLiteral("127.0.0.1"), 0), QString());
        // The real port is known only once the server listens.
        port = server->Port();
    }

    lbtest::HttpResponse get(const QByteArray &target, const QString &from = QStringLiteral("127.0.0.1"))
    {
        return lbtest::Get(port, target, from);
    }

    // The web export's PDF of the athlete, written by the output commands.
    QString exportedPdf(const char *fileName)
    {
        lbtest::MessageRecorder messages;
        DataCore core;
        core.ProgramDir = lbtest::programDir();
        lbtest::FakeOutputHost host;
        host.templatePath = templatePath;
        host.resultsPath = resultsPath;
        // A folder of its own, so the export does not write into the project that the server is
        // serving.
        host.webOutDir = dir.filePath(QStringLiteral("Export"));
        host.showPreview = false;
        CommandGate gate;
        OutputCommands commands(core, host, gate);
        commands.RunCommand(OutputKind::WebExport);
        EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        // Just builds the path; if the export did not write that file, reading it back is what
        // fails.
        return host.webOutDir + QStringLiteral("/PDF/") + u(fileName);
    }

    // Writes an answer's body to the temporary directory, because the PDF reader and the command
    // line tools take a path.
    QString saved(const QByteArray &pdf, const char *name)
    {
        const QString path = dir.filePath(u(name));
        lbtest::writeFile(path, pdf);
        return path;
    }

    // Members are destroyed in reverse order, so the server declared below is gone before this
    // directory deletes the files it serves.
    QTemporaryDir dir;
    QString project, templatePath, resultsPath;
    ServeSettings settings;
    std::unique_ptr<CertificateServer> server;
    quint16 port = 0;
};

TEST(NameFoldTest, SurnamesMatchAsTypedOnAPhone)
{
    // The rows fix the rule from both sides. Three letters from the start are enough (mul), two
    // are not (mu, od), and an empty entry matches nothing. An ü may be typed as ü, ue or u, ß
    // equals ss, accents and case do not count, and a blank may stand for the hyphen.
    struct Case
    {
        const char *typed, *surname;
        bool matches;
    } cases[] = {
        {"müller", "Müller-Lüdenscheidt", true},
        {"MUELLER", "Müller", true},
        {"mul", "Müller", true},
        {"Gross", "Groß", true},
        {"groß", "Gross", true},
        {"Ode", "Ode", true},
        {"od", "Ode", false},
        {"mu", "Müller", false},
        {"Meier", "Müller", false},
        {"Müller Lü", "Müller-Lüdenscheidt", true},
        {"", "Müller", false},
        {"Jose", "José", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NameFold::SurnameMatches(u(c.typed), u(c.surname)), c.matches) << c.typed << " / " << c.surname;
}

TEST(AthleteIdKeyTest, StartNumbersShareAKeyExactlyWhenTheyAreTheSame)
{
    // The list mixes spellings that could be taken for one number: leading zeros, signs, blanks, a
    // decimal point, letters in both cases. The last two have more digits than a 64-bit integer
    // can hold, so converting them to such a number would overflow.
    const char *ids[] = {"7",
                         "007",
                         " 7 ",
                         "+7",
                         "-7",
                         "-0",
                         "0",
                         "000",
                         "7.0",
                         "A7",
                         "a7",
                         "A 7",
                         "",
                         "  ",
                         "13/a",
                         "99999999999999999999",
                         "099999999999999999999"};
    for (const char *a : ids) {
        // Each id is also paired with itself and in both orders, 17 by 17 or 289 pairs, so an
        // unsymmetrical comparison would show.
        for (const char *b : ids) {
            const QString keyA = CertificateSelection::AthleteIdKey(u(a)),
                          keyB = CertificateSelection::AthleteIdKey(u(b));
            // An empty key counts as no match. An id that gets one must therefore be refused by
            // SameAthleteId even when compared with itself.
            EXPECT_EQ(!keyA.isEmpty() && keyA == keyB, CertificateSelection::SameAthleteId(u(a), u(b)))
                << '"' << a << "\" / \"" << b << '"';
        }
    }
}

TEST(CertificateCacheTest, HoldsWhatItCountsAndLetsTheLeastRecentlyUsedGo)
{
    // A writer's array with much room to spare: the cache holds the bytes, not the room.
    CertificateCache cache(3 * 5000);
    // Makes an array of 4000 bytes that owns at least 256 KiB of memory; fill sets the size but
    // keeps the reserved room. If the cache counted or kept that room, not even one such file
    // would fit its limit of 15000.
    const auto pdf = [](char fill) {
        QByteArray bytes;
        bytes.reserve(256 * 1024);
        bytes.fill(fill, 4000);
        return bytes;
    };
    cache.Insert("a", pdf('a'));
    cache.Insert("b", pdf('b'));
    cache.Insert("c", pdf('c'));
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_LE(cache.Bytes(), 3 * 5000);
    // The counted size lies above the 12000 bytes of content, so the cache has to add something
    // for each entry beyond the file itself.
    EXPECT_GT(cache.Bytes(), 3 * 4000);
    EXPECT_EQ(cache.Find("b"), QByteArray(4000, 'b'));
    // Shows that the stored array was cut down to about its content and did not keep the writer's
    // reserve.
    EXPECT_LT(cache.Find("b").capacity(), 5000);

    // "a" is the least recently used once "b" and "c" were asked for.
    EXPECT_FALSE(cache.Find("c").isEmpty());
    // Four files hold at least 16000 bytes, more than the limit of 15000, so one has to give way.
    cache.Insert("d", pdf('d'));
    EXPECT_TRUE(cache.Find("a").isEmpty());
    for (const char *kept : {"b", "c", "d"})
        EXPECT_FALSE(cache.Find(kept).isEmpty()) << kept;
    // A file larger than the whole cache is not kept, and drives nothing out.
    cache.Insert("e", QByteArray(20000, 'e'));
    // 20000 bytes exceed the limit of 15000 on their own. Making room for them would have emptied
    // the cache for nothing, which the count of three rules out.
    EXPECT_TRUE(cache.Find("e").isEmpty());
    EXPECT_EQ(cache.Count(), 3);
}

TEST(ServePagesTest, TheFormFollowsTheBodyTagInAnyCase)
{
    // The form is encoded like the page it is put into, so the expected bytes can be joined
    // directly.
    const QByteArray form = WebPage::EncodeWindows1252(ServePages::Form(false));
    // With a body tag, attributes or capitals included, the form goes on a new line right behind
    // the tag. Without one, or when the page breaks off inside the tag, it goes in front, so the
    // visitor gets the form either way.
    struct Case
    {
        QByteArray page, expected;
    } cases[] = {
        {"<html><BODY class=\"x\">results</body>", "<html><BODY class=\"x\">\r\n" + form + "results</body>"},
        {"<html><body>r", "<html><body>\r\n" + form + "r"},
        {"<p>no body tag</p>", form + "<p>no body tag</p>"},
        {"<bod", form + "<bod"},
    };
    for (const Case &c : cases) {
        const QByteArray front = ServePages::FrontPage(c.page, false);
        EXPECT_EQ(front, c.expected) << c.page.constData();
        // Equal capacity and size mean that the page is built in an array of exactly the needed
        // length, with no spare memory held along with it.
        EXPECT_EQ(front.capacity(), front.size()) << c.page.constData();
    }
}

TEST_F(ServeTest, FormPageHoldsTheFormAboveTheResultsAndOnlyKnownFiles)
{
    start();
    const lbtest::HttpResponse page = get("/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=windows-1252");
    // The form is recognised by its target address. Its position is kept for comparing with that
    // of the results.
    const qsizetype form = page.body.indexOf("action=\"/urkunde\"");
    ASSERT_GE(form, 0);
    EXPECT_GE(page.body.indexOf("Startnummer"), 0);
    EXPECT_GE(page.body.indexOf("Nachname"), 0);
    EXPECT_GT(page.body.indexOf("Gro&#223;"), form);   // results below the form
    EXPECT_LT(page.body.indexOf("./PDF/"), 0);         // no links to every certificate by default

    EXPECT_EQ(get("/index_htm_files/style.css").body, "p{color:green}");
    // The targets try to leave the served folder with plain dots and with %2e, an encoded dot, and
    // ask for the template and the results by name. The certificate R112.pdf is refused because
    // links are off; with linkCertificates the same address answers 200.
    for (const QByteArray &target :
         {QByteArray("/index_htm_files/../UTemplate001.abs"), QByteArray("/index_htm_files/%2e%2e/UTemplate001.abs"),
          QByteArray("/PDF/R112.pdf"), QByteArray("/UTemplate001.abs"), QByteArray("/../Results.abs")}) {
        const lbtest::HttpResponse refused = get(target);
        EXPECT_EQ(refused.status, 404) << target.constData();
        // A SQLite file begins with its format name, so that word in the answer would mean that
        // the database itself was sent.
        EXPECT_LT(refused.body.indexOf("SQLite"), 0);
    }
    // A known address with a method it does not take answers 405, not 404. HEAD on the front page
    // is accepted like GET.
    EXPECT_EQ(lbtest::PostForm(port, "/", "a=b").status, 405);
    EXPECT_EQ(lbtest::Get(port, "/kiosk", QStringLiteral("127.0.0.1"), "PUT").status, 405);
    EXPECT_EQ(lbtest::Get(port, "/", QStringLiteral("127.0.0.1"), "HEAD").status, 200);
}

TEST_F(ServeTest, CertificatesOfAStartNumberEqualTheWebExportsFiles)
{
    start();
    const lbtest::HttpResponse one = get("/urkunde?startnr=12&name=gross");
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.Header("Content-Type"), "application/pdf");
    // Compares just the beginning, since the header may go on with further parameters behind the
    // file name.
    EXPECT_TRUE(one.Header("Content-Disposition").startsWith("inline; filename=\"Urkunde-12.pdf\""));
    // The expected text comes from a real web export of the same files, so both ways of making a
    // certificate must agree.
    const QString exported = words(lbtest::pdfWords(exportedPdf("R112.pdf")));
    EXPECT_EQ(words(lbtest::pdfWords(saved(one.body, "eins.pdf"))), exported);
    EXPECT_TRUE(exported.contains(u("Groß")));

    // Both races of start number 7 in one document, a page each, as the export's two files.
    const lbtest::HttpResponse both = get("/urkunde?startnr=007&name=M%C3%BCl&download=1");
    ASSERT_EQ(both.status, 200);
    // The request asked for 007, but the file is named after the start number as stored. The entry
    // M%C3%BCl is Mül in UTF-8, and download=1 changes inline to attachment.
    EXPECT_TRUE(both.Header("Content-Disposition").startsWith("attachment; filename=\"Urkunde-7.pdf\""));
    const std::vector<lbtest::PdfPageWords> pages = lbtest::pdfWords(saved(both.body, "beide.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    // The pages follow the order of the races: R1 first, then R2.
    EXPECT_EQ(words({pages[0]}), words(lbtest::pdfWords(exportedPdf("R17.pdf"))));
    EXPECT_EQ(words({pages[1]}), words(lbtest::pdfWords(exportedPdf("R27.pdf"))));

    // A start number that no file system takes as a name still gets a safe one.
    const lbtest::HttpResponse slash = get("/urkunde?startnr=13%2Fa&name=Ode");
    ASSERT_EQ(slash.status, 200);
    // The slash arrives as %2F, selects the athlete 13/a, and is replaced by an underscore in the
    // offered name.
    EXPECT_TRUE(slash.Header("Content-Disposition").startsWith("inline; filename=\"Urkunde-13_a.pdf\""));
    // Counts answers, not pages: the second answer held two pages, and counting those would give
    // 4.
    EXPECT_EQ(server->Count().certificates, 3);
}

TEST_F(ServeTest, NoMatchGetsTheGermanPageAndTriesAreLimitedPerAddress)
{
    // Has to be set before start(), which hands the settings to the server.
    settings.failedLookupsPerMinute = 3;
    start();
    // A wrong surname, an unknown number and a surname of two letters get the same answer, so it
    // does not tell which part was wrong. All three use up the tries of the address 127.0.0.9.
    for (const QByteArray &target :
         {QByteArray("/urkunde?startnr=12&name=Meier"), QByteArray("/urkunde?startnr=99&name=Gro"),
          QByteArray("/urkunde?startnr=12&name=Gr")}) {
        const lbtest::HttpResponse miss = get(target, QStringLiteral("127.0.0.9"));
        EXPECT_EQ(miss.status, 404) << target.constData();
        EXPECT_GE(miss.body.indexOf(u("Bitte die Startnummer und den Nachnamen prüfen").toUtf8()), 0);
    }
    // The fourth try of that address is refused even when it would match; others are served.
    EXPECT_EQ(get("/urkunde?startnr=12&name=Gross", QStringLiteral("127.0.0.9")).status, 429);
    EXPECT_EQ(get("/urkunde?startnr=12&name=Gross", QStringLiteral("127.0.0.10")).status, 200);
}

TEST_F(ServeTest, RendersArePerAddressLimitedButTheCacheStillServes)
{
    settings.rendersPerMinute = 1;
    start();
    // Uses up the one render that this address has for the minute.
    EXPECT_EQ(get("/urkunde?startnr=12&name=Gross", QStringLiteral("127.0.0.11")).status, 200);
    // Another certificate would need a second render, so it is refused although number and name
    // match.
    EXPECT_EQ(get("/urkunde?startnr=13/a&name=Ode", QStringLiteral("127.0.0.11")).status, 429);
    EXPECT_EQ(get("/urkunde?startnr=12&name=Gross", QStringLiteral("127.0.0.11")).status, 200);   // cached
    // A different address has its own allowance, so the same request succeeds from there.
    EXPECT_EQ(get("/urkunde?startnr=13/a&name=Ode", QStringLiteral("127.0.0.12")).status, 200);
}

TEST_F(ServeTest, SettingsDropTheSurnameAndLinkEveryCertificate)
{
    settings.startNumberOnly = true;
    settings.linkCertificates = true;
    start();
    const lbtest::HttpResponse page = get("/");
    // The template page holds no such word, so its absence shows that the form has dropped the
    // surname field.
    EXPECT_LT(page.body.indexOf("Nachname"), 0);
    EXPECT_GE(page.body.indexOf("./PDF/R112.pdf"), 0);
    // Without a name in the request this would be a miss under the default settings; with
    // startNumberOnly the number is enough.
    EXPECT_EQ(get("/urkunde?startnr=12").status, 200);
    const lbtest::HttpResponse linked = get("/PDF/R112.pdf");
    ASSERT_EQ(linked.status, 200);
    EXPECT_TRUE(linked.body.startsWith("%PDF"));
}

TEST_F(ServeTest, AChangedResultsFileIsServedAtTheNextRequest)
{
    start();
    // These two requests come before the change on purpose. They make the server read the old name
    // and draw its certificate, so an answer kept from then would be noticed below.
    ASSERT_GE(get("/").body.indexOf("Gro&#223;"), 0);
    ASSERT_EQ(get("/urkunde?startnr=12&name=Gross").status, 200);
    // Changes the file from outside, without telling the server.
    lbtest::runSqlite(resultsPath, QStringLiteral("UPDATE RaceRecords SET Name = 'Klein' WHERE AthleteID = '12'"));
    const lbtest::HttpResponse page = get("/");
    EXPECT_LT(page.body.indexOf("Gro&#223;"), 0);
    EXPECT_GE(page.body.indexOf("Klein"), 0);
    // The old surname has to stop matching, even though a certificate was drawn for it a moment
    // ago.
    EXPECT_EQ(get("/urkunde?startnr=12&name=Gross").status, 404);
    const lbtest::HttpResponse renamed = get("/urkunde?startnr=12&name=klein");
    ASSERT_EQ(renamed.status, 200);
    // The lookup alone is not enough; the new name must also be printed on the certificate.
    EXPECT_TRUE(words(lbtest::pdfWords(saved(renamed.body, "klein.pdf"))).contains(QStringLiteral("Klein")));
}

TEST_F(ServeTest, ABackgroundChangedInPlaceIsDrawnAfterTheWatchSawIt)
{
    start();
    server->Preload();   // the watch's first look, as at the start of the server
    // The first reading adds the optional columns to the results file, which the next
    // request sees as a change; from then on the files stand still.
    ASSERT_EQ(get("/urkunde?startnr=12&name=Gross").status, 200);
    // This answer is the one to compare with, taken after the results file has settled.
    const lbtest::HttpResponse before = get("/urkunde?startnr=12&name=Gross");
    ASSERT_EQ(before.status, 200);
    // 21 by 30 is close to the proportions of an A4 sheet. The plain red cannot be mistaken for
    // the earlier picture.
    QImage red(21, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Written into the same file, as an image editor saving in place does.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "JPEG"));
    QFile picture(project + QStringLiteral("/Hintergrund.jpg"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
    picture.write(jpeg);
    // Closing flushes the data to disk, so the look that follows sees the finished picture and not
    // a partly written one.
    picture.close();
    // The second look, which is to notice the changed picture. The results and the template stay
    // as they were.
    server->Preload();
    const lbtest::HttpResponse after = get("/urkunde?startnr=12&name=Gross");
    ASSERT_EQ(after.status, 200);
    // An answer taken from the cache would repeat the earlier bytes.
    EXPECT_NE(before.body, after.body);
}

TEST_F(ServeTest, KioskPrintsOnlyWithThePinAndWaitsAfterWrongOnes)
{
    settings.pin = QStringLiteral("424242");
    start();
    // The print callback may run on a thread of the server, so the list is locked there and again
    // where the test reads it.
    std::mutex mutex;
    QStringList printed;
    // Stands in for the printer and notes the start number it is given. The empty text it returns
    // reports success, and the last request then answers 200.
    server->SetKioskPrint([&](const QString &athleteId) {
        std::lock_guard<std::mutex> lock(mutex);
        printed << athleteId;
        return QString();
    });
    EXPECT_EQ(get("/kiosk").status, 200);
    const QString kiosk = QStringLiteral("127.0.0.20");
    // A wrong PIN, a missing one and one that differs in the last digit all answer 403, and all
    // three count as wrong tries of the kiosk's address.
    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=12&pin=111111", kiosk).status, 403);
    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=12", kiosk).status, 403);
    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=12&pin=424241", kiosk).status, 403);
    // After the third wrong PIN even the right one waits; another address does not.
    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=12&pin=424242", kiosk).status, 429);
    EXPECT_EQ(lbtest::PostForm(port, "/kiosk", "startnr=99&pin=424242").status, 404);
    const lbtest::HttpResponse done = lbtest::PostForm(port, "/kiosk", "startnr=12&pin=424242");
    EXPECT_EQ(done.status, 200);
    EXPECT_GE(done.body.indexOf("an den Drucker geschickt"), 0);
    std::lock_guard<std::mutex> lock(mutex);
    // Comparing the whole list shows that the refused requests and the unknown number printed
    // nothing, and that the accepted one printed once.
    EXPECT_EQ(printed, QStringList {QStringLiteral("12")});
}

TEST_F(ServeTest, PosterCarriesTheAddressAsQrCode)
{
    start();
    const lbtest::HttpResponse poster = get("/plakat.pdf");
    ASSERT_EQ(poster.status, 200);
    const QString pdf = saved(poster.body, "plakat.pdf");
    // Turns the poster into a picture at 50 dots per inch, so the code has to be readable even
    // when coarse. With -singlefile the tool writes plakat.png without a page number in the name.
    lbtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     pdf, dir.filePath(QStringLiteral("plakat"))});
    // With --raw the tool prints the content of the code without naming its type. The line end it
    // adds is trimmed below.
    const QString decoded =
        lbtest::runTool(QStringLiteral("zbarimg"),
                        {QStringLiteral("-q"), QStringLiteral("--raw"), dir.filePath(QStringLiteral("plakat.png"))});
    // The port was picked at start, so the poster must carry the one really in use.
    EXPECT_EQ(decoded.trimmed(), QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_TRUE(words(lbtest::pdfWords(pdf)).contains(QStringLiteral("Startnummer")));
}

TEST_F(ServeTest, APhoneBrowserFillsTheFormAndReceivesThePdf)
{
    start();
    // Starts a browser with a window 390 pixels wide, about the width of a phone.
    lbtest::ChromiumPipe browser(390);
    ASSERT_TRUE(browser.Ready()) << browser.Error().toStdString();
    // The browser reports events of a domain only after it is enabled, so both commands have to
    // come before the navigation and the click.
    browser.Command(QStringLiteral("Network.enable"));
    browser.Command(QStringLiteral("Page.enable"));
    browser.Command(QStringLiteral("Page.navigate"),
                    {{QStringLiteral("url"), QStringLiteral("http://127.0.0.1:%1/").arg(port)}});
    // Waits until the page has loaded, because the scripts below look up elements of the form.
    ASSERT_FALSE(browser.WaitForEvent(QStringLiteral("Page.loadEventFired"), [](const QJsonObject &) { return true; })
                     .isEmpty());
    // The protocol wraps the value of an expression in an object called result; this returns the
    // inner value.
    const auto evaluate = [&](const QString &expression) {
        return browser.Command(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression}})
            .value(QStringLiteral("result"))
            .toObject()
            .value(QStringLiteral("value"));
    };
    // The form fits the phone's width.
    EXPECT_TRUE(evaluate(QStringLiteral("document.querySelector('form').getBoundingClientRect().right <= "
                                        "window.innerWidth && window.innerWidth <= 390"))
                    .toBool());
    // Fills the fields by their ids and presses the button as a visitor would, so the page's own
    // form builds the request. The closing true gives the expression a simple value to return.
    evaluate(QStringLiteral("document.getElementById('lb-startnr').value = '12';"
                            "document.getElementById('lb-name').value = 'gro';"
                            "document.querySelector('form button').click(); true"));
    // Skips the answers for other addresses, such as the page and its stylesheet, until the one
    // for the certificate arrives.
    const QJsonObject received =
        browser.WaitForEvent(QStringLiteral("Network.responseReceived"), [](const QJsonObject &p) {
            return p.value(QStringLiteral("response"))
                .toObject()
                .value(QStringLiteral("url"))
                .toString()
                .contains(QStringLiteral("/urkunde?"));
        });
    const QJsonObject response = received.value(QStringLiteral("response")).toObject();
    EXPECT_EQ(response.value(QStringLiteral("status")).toInt(), 200);
    EXPECT_EQ(response.value(QStringLiteral("mimeType")).toString(), QStringLiteral("application/pdf"));
    // The form has to send its fields under the names that the server reads, startnr and name, in
    // the address of a GET request.
    EXPECT_TRUE(response.value(QStringLiteral("url")).toString().contains(QStringLiteral("startnr=12&name=gro")));
}

}   // namespace
