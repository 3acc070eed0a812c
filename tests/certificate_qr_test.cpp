// The QR code element on real certificates: the code in each written PDF, rendered by poppler
// and read back by zbarimg, holds the filled content of its athlete; the ten text elements
// print as they do without it; a template without it records no QR item; the project's
// secret never goes into an output.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/ProjectSecret.h"
#include "certificate/QrElement.h"
#include "certificate/VerificationCode.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lbtest::u;

// The smallest index.htm these tests give the web export to fill: one block heading and one
// repeated line with the athlete's name and certificate.
const QByteArray TestPage =
    "<html>\r\n<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader]</h2>\r\n<!--[LineRepeat]-->\r\n"
    "<p>[NameVorname] [Urkunde]</p>\r\n<!--[/LineRepeat]-->\r\n</html>\r\n";

// Renders the PDF into a PNG in the given folder and returns the text zbarimg reads from it. When
// nothing can be read the result is an empty string, which differs from any real address, so the
// caller's comparison fails.
QString decodedQr(const QString &pdf, const QString &folder)
{
    // At 200 dpi a 30 mm code is about 236 pixels wide (30 / 25.4 * 200). With -singlefile the
    // picture is named seite.png without a page number, the name zbarimg is given below.
    lbtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     pdf, folder + QStringLiteral("/seite")});
    QProcess zbar;
    // -Sbinary: the symbol's bytes as they are, without zbar's guess of a character set.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"),
                folder + QStringLiteral("/seite.png")});
    zbar.waitForFinished(60000);
    // zbarimg ends each code it prints with a line break, which would spoil an exact comparison.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A project with three athletes in two races and a certificate template that holds a QR element.
// The tests change the host or the template, call run() and look at the PDFs or at the recorded
// preview.
class CertificateQr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        projectDir = dir.filePath(QStringLiteral("Projekt"));
        // Creating the innermost folder creates the project folder too; the files written below
        // need both.
        ASSERT_TRUE(QDir().mkpath(projectDir + QStringLiteral("/Kranzvorlage/index_htm_files")));
        lbtest::writeFile(projectDir + QStringLiteral("/Kranzvorlage/index.htm"), TestPage);
        core.ProgramDir = lbtest::programDir();
        // What a print run shows ends up in preview.shown, where the tests read its pages.
        core.Reports.SetOutputDevices(&preview);
        host.templatePath = lbtest::makeTemplateFile(projectDir);
        QrElement qr;   // as the sample template has it
        qr.present = true;
        // The bracketed names are filled for each athlete: the first with the address of the
        // results page without its file name, the second with the athlete's code.
        qr.content = u("[Ergebnisseite]pruefen.htm#[Prüfcode]");
        qr.x = 15;
        qr.y = 238;
        qr.size = 30;
        // The element goes into the template file itself, so the file has to be made first.
        qr.Write(host.templatePath);
        lbtest::writeBackgroundPicture(projectDir + QStringLiteral("/UrkundeGruen.jpg"));
        host.webOutDir = dir.filePath(QStringLiteral("Web"));
        host.resultsUrl = QStringLiteral("https://lauf.example/2026/index.htm");
        // The rows give the first name before the surname. The names reach beyond Latin-1 (Ł, ą),
        // so a wrong conversion on the way to the code would change it.
        host.resultsPath = lbtest::makeResultsFile(
            projectDir,
            {lbtest::herbstlaufRow("R1", "17", "Jürgen", "Müller-Lüdenscheidt", "10 km", "M40", "1"),
             lbtest::herbstlaufRow("R1", "23", "Zoë", "Çelik", "10 km", "W35", "2"),
             lbtest::herbstlaufRow("R2", "112", "Łucja", "Wąsowska", "5 km", "W20", "1")});
    }

    // Runs one output command and turns an exception or any recorded message into a test failure.
    // FAIL and ASSERT leave only this function, not the test that called it.
    void run(OutputKind kind)
    {
        try {
            commands.RunCommand(kind);
        } catch (const ELorbeerblatt &e) {
            FAIL() << e.what();
        }
        ASSERT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    }

    QTemporaryDir dir;
    QString projectDir;
    lbtest::MessageRecorder messages;
    lbtest::KeepPreview preview;
    DataCore core;
    lbtest::FakeOutputHost host;
    CommandGate gate;
    // Built from the three members above, so it has to stay below them: members are constructed in
    // the order of their declaration and destroyed in reverse.
    OutputCommands commands {core, host, gate};
};

}   // namespace

TEST_F(CertificateQr, EachWrittenPdfCarriesTheCodeOfItsAthlete)
{
    // A missing tool counts as a failure, not as a skipped test.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_FAIL() << "zbarimg (zbar-tools) is not installed";
    run(OutputKind::WebExport);
    // Read only after the export, because the secret comes into being when a code is first needed.
    const QByteArray secret = ProjectSecret::Read(host.templatePath);
    ASSERT_EQ(secret.size(), ProjectSecret::Bytes) << "made at first use";

    struct Athlete
    {
        const char *file, *raceId, *athleteId, *vorname, *name;
    };
    // The file name is race and athlete number joined: R2 and 112 give R2112.pdf.
    const Athlete athletes[] = {{"R117.pdf", "R1", "17", "Jürgen", "Müller-Lüdenscheidt"},
                                {"R123.pdf", "R1", "23", "Zoë", "Çelik"},
                                {"R2112.pdf", "R2", "112", "Łucja", "Wąsowska"}};
    for (const Athlete &a : athletes) {
        const QString pdf = host.webOutDir + QStringLiteral("/PDF/") + u(a.file);
        // Compute takes the surname before the first name, the reverse of the rows in SetUp. The
        // time is the one herbstlaufRow fills in, since the rows pass none.
        const QString code =
            VerificationCode::Compute(secret, u(a.raceId), u(a.athleteId), u(a.name), u(a.vorname), u("0:40:00"));
        EXPECT_EQ(decodedQr(pdf, dir.path()), QStringLiteral("https://lauf.example/2026/pruefen.htm#") + code)
            << a.file;
        // Neither the secret nor its stored hex text is in the file.
        const QByteArray bytes = lbtest::readFile(pdf);
        // Both forms are searched for: the raw bytes and the lower-case hex digits that toHex
        // gives.
        EXPECT_FALSE(bytes.contains(secret));
        EXPECT_FALSE(bytes.contains(secret.toHex()));
    }
}

TEST_F(CertificateQr, TheTenElementsPrintAsWithoutTheQrElement)
{
    run(OutputKind::Print);
    // A copy, because the second run replaces what the preview holds.
    const ReportDocument with = preview.shown;

    // Writing a default element takes the code off the template, so the second run differs from
    // the first in that alone.
    QrElement none;
    none.Write(host.templatePath);
    run(OutputKind::Print);
    const ReportDocument without = preview.shown;

    ASSERT_EQ(with.pages.size(), 3u);
    ASSERT_EQ(without.pages.size(), 3u);
    for (size_t p = 0; p < with.pages.size(); ++p) {
        const auto &itemsWith = with.pages[p].layout->items;
        const auto &itemsWithout = without.pages[p].layout->items;
        // The code is exactly one more item and the last one, so index i means the same element on
        // both sides in the loop below.
        ASSERT_EQ(itemsWith.size(), itemsWithout.size() + 1);
        EXPECT_EQ(itemsWith.back().kind, RecordedItem::QrSymbol);
        for (const RecordedItem &item : itemsWithout)
            EXPECT_NE(item.kind, RecordedItem::QrSymbol);
        for (size_t i = 0; i < itemsWithout.size(); ++i) {
            EXPECT_EQ(itemsWith[i].parameter, itemsWithout[i].parameter);
            EXPECT_EQ(itemsWith[i].left, itemsWithout[i].left);
            EXPECT_EQ(itemsWith[i].top, itemsWithout[i].top);
            EXPECT_EQ(with.pages[p].texts.at(int(i)), without.pages[p].texts.at(int(i)));
        }
    }
    // The element's box: 30 mm square at (15 mm, 238 mm) on the sheet.
    const RecordedItem &qr = with.pages[0].layout->items.back();
    // Recorded positions are in inches: 15 mm is stored as about 0.59. The tolerance covers only
    // the rounding of that conversion.
    EXPECT_NEAR(qr.left * 25.4, 15.0, 1e-9);
    EXPECT_NEAR(qr.top * 25.4, 238.0, 1e-9);
    EXPECT_NEAR(qr.width * 25.4, 30.0, 1e-9);
    EXPECT_NEAR(qr.height * 25.4, 30.0, 1e-9);
}

TEST_F(CertificateQr, NoAddressDrawsNoCodeAndFieldNamesShowTheContent)
{
    // Without an address the first bracketed name cannot be filled. The pages still print, and the
    // text of the last item, the code, is empty.
    host.resultsUrl.clear();
    run(OutputKind::Print);
    ASSERT_EQ(preview.shown.pages.size(), 3u);
    EXPECT_EQ(preview.shown.pages[0].texts.last(), QString());

    // Showing field names prints one page in place of one per athlete, with the content unfilled,
    // even though the address is still empty.
    host.showFieldNames = true;
    run(OutputKind::Print);
    ASSERT_EQ(preview.shown.pages.size(), 1u);
    EXPECT_EQ(preview.shown.pages[0].texts.last(), u("[Ergebnisseite]pruefen.htm#[Prüfcode]"));
}

TEST(SampleTemplate, HasTheQrElementLeadingToTheCheckPage)
{
    const QrElement qr =
        QrElement::Read(lbtest::programDir() + QStringLiteral("/Ehrenblatt/Templates/UTemplate001.abs"));
    EXPECT_TRUE(qr.Drawn());
    EXPECT_EQ(qr.content, u("[Ergebnisseite]pruefen.htm#[Prüfcode]"));
    // An empty string means that the content fits at the element's size.
    EXPECT_TRUE(qr.SizeProblem(u("https://lauf.example/ergebnisse/2026/pruefen.htm#LBVF9APXMV")).isEmpty());
    // A long content at a small size is named, with the size that would do.
    QrElement small = qr;
    small.size = 10;
    EXPECT_TRUE(small.SizeProblem(QString(200, QLatin1Char('x'))).contains(u("zu lang für 10 mm")));
    // A QR symbol holds at most 2953 bytes, and lower-case letters need its byte mode, so 3000 of
    // them fit at no size.
    EXPECT_FALSE(small.SizeProblem(QString(3000, QLatin1Char('x'))).isEmpty());
}
