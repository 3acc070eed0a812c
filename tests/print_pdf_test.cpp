// Certificates of a print run written to PDF and read back with poppler: each athlete's
// texts on his page, the texts where the template puts them, the document information.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Word = lbtest::PdfWord;
using PageWords = lbtest::PdfPageWords;

QString pageText(const PageWords &words)
{
    QStringList all;
    for (const Word &w : words)
        all << w.text;
    return all.join(QLatin1Char(' '));
}

// The word with this text, the one whose top lies nearest to top when it occurs more often.
const Word *find(const PageWords &words, const QString &text, double top = 0)
{
    const Word *best = nullptr;
    for (const Word &w : words)
        if (w.text == text && (!best || std::abs(w.yMin - top) < std::abs(best->yMin - top)))
            best = &w;
    return best;
}

double mmToPt(double mm)
{
    return mm / 25.4 * 72.0;
}

class PrintPdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The shipped sample project, copied: the command writes to its results file.
        const QString sample = lbtest::programDir() + QStringLiteral("/Ehrenblatt");
        for (const char *file : {"Templates/UTemplate001.abs", "Templates/UrkundeGruen.jpg"})
            ASSERT_TRUE(QFile::copy(sample + QLatin1Char('/') + QString::fromLatin1(file),
                                    dir.filePath(QFileInfo(QString::fromLatin1(file)).fileName())));
        host.templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
        core.ProgramDir = lbtest::programDir();
        core.Reports.SetOutputDevices(&devices);
    }

    QString printToPdf()
    {
        commands.RunCommandOrDefer(OutputKind::Print);
        EXPECT_FALSE(devices.shown.pages.empty());
        const QString pdf = dir.filePath(QStringLiteral("Urkunden.pdf"));
        core.PdfInfo.Render(devices.shown, pdf);
        return pdf;
    }

    lbtest::ResultRow row(const char *vorname, const char *name, const char *verein, const char *lauf,
                          const char *leistung, const char *platz)
    {
        lbtest::ResultRow r;
        r.raceId = QStringLiteral("R1");
        r.athleteId = QString::fromUtf8(name);
        r.vorname = QString::fromUtf8(vorname);
        r.name = QString::fromUtf8(name);
        r.verein = QString::fromUtf8(verein);
        r.lauf = QString::fromUtf8(lauf);
        r.ak = QStringLiteral("M35");
        r.leistung = QString::fromUtf8(leistung);
        r.platz = QString::fromUtf8(platz);
        r.akPlatz = QString::fromUtf8(platz);
        r.wettkampf = QStringLiteral("Herbstlauf 2026");
        r.ort = QStringLiteral("Lindenhain");
        r.datum = QStringLiteral("18.10.2026");
        return r;
    }

    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    lbtest::FakeOutputHost host;
    lbtest::KeepPreview devices;
    DataCore core;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
};

TEST_F(PrintPdf, EachAthleteOnHisOwnPage)
{
    host.resultsPath = lbtest::makeResultsFile(
        dir.path(),
        {
            row("Jürgen", "Weißmüller", "Laufgruppe Mühlbach", "10 km Hauptlauf", "0:41:03", "3"),
            row("Jonas", "Brandt", "LG Lindenhain", "10 km Hauptlauf", "0:36:12", "1"),
            row("Marie", "Lehmann", "TSV Grünwald", "5 km Volkslauf", "0:19:55", "1"),
        });
    const std::vector<PageWords> pages = lbtest::pdfWords(printToPdf());
    ASSERT_EQ(pages.size(), 3u);

    const struct
    {
        const char *name, *verein, *lauf, *leistung, *platz;
    } expected[] = {
        {"Jonas Brandt", "LG Lindenhain", "10 km Hauptlauf", "0:36:12", "1. Platz"},
        {"Jürgen Weißmüller", "Laufgruppe Mühlbach", "10 km Hauptlauf", "0:41:03", "3. Platz"},
        {"Marie Lehmann", "TSV Grünwald", "5 km Volkslauf", "0:19:55", "1. Platz"},
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString text = pageText(pages[i]);
        const auto &e = expected[i];
        for (const char *part : {e.name, e.verein, e.lauf, e.leistung, e.platz, "Urkunde", "Herbstlauf 2026",
                                 "18.10.2026", "LG Lindenhain 1978 e.V."})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part)))
                << "page " << i + 1 << " lacks " << part << ": " << text.toStdString();
        // Nobody else's name on this page.
        for (size_t j = 0; j < pages.size(); ++j) {
            if (j != i) {
                EXPECT_FALSE(text.contains(QString::fromUtf8(expected[j].name))) << i << " " << j;
            }
        }
    }
}

TEST_F(PrintPdf, TextsStandWhereTheTemplatePutsThem)
{
    host.resultsPath = lbtest::makeResultsFile(dir.path(), {row("Jonas", "Brandt", "LG", "10 km", "0:36:12", "1")});
    const std::vector<PageWords> pages = lbtest::pdfWords(printToPdf());
    ASSERT_EQ(pages.size(), 1u);

    // The title: PosX 0, width 210 mm, centred; on the sheet its box begins 6 mm from the
    // left (no correction for the print region) and PosY - 3 mm = 57 mm from the top.
    const Word *title = find(pages[0], QStringLiteral("Urkunde"));
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR((title->xMin + title->xMax) / 2, mmToPt(6 + 105), 2.0);
    EXPECT_NEAR(title->yMin, mmToPt(60 - 3), 4.0);
    EXPECT_GT(title->yMax - title->yMin, 80.0);   // 96 pt

    // The performance: left-aligned at PosX 60, PosY 200.
    const Word *leistung = find(pages[0], QStringLiteral("0:36:12"));
    ASSERT_NE(leistung, nullptr);
    EXPECT_NEAR(leistung->xMin, mmToPt(6 + 60), 2.0);
    EXPECT_NEAR(leistung->yMin, mmToPt(200 - 3), 3.0);

    // The place "1. Platz": centred in a 50 mm box at PosX 60, PosY 178.
    const Word *number = find(pages[0], QStringLiteral("1."), mmToPt(178 - 3));
    const Word *platz = find(pages[0], QStringLiteral("Platz"), mmToPt(178 - 3));
    ASSERT_NE(number, nullptr);
    ASSERT_NE(platz, nullptr);
    EXPECT_NEAR((number->xMin + platz->xMax) / 2, mmToPt(6 + 60 + 25), 2.0);
}

TEST_F(PrintPdf, CarriesTheSixInformationFields)
{
    host.resultsPath = lbtest::makeResultsFile(dir.path(), {row("Jonas", "Brandt", "LG", "10 km", "0:36:12", "1")});
    const QString info = lbtest::runTool(QStringLiteral("pdfinfo"), {printToPdf()});
    auto field = [&info](const char *name) {
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(QString::fromLatin1(name)),
                                    QRegularExpression::MultilineOption);
        return re.match(info).captured(1).trimmed();
    };
    EXPECT_EQ(field("Title"), QStringLiteral("Urkunde001"));
    EXPECT_EQ(field("Author"), QStringLiteral("TAKTOR"));
    EXPECT_EQ(field("Subject"), QStringLiteral("Ehrenblatt"));
    EXPECT_EQ(field("Keywords"), QStringLiteral("Urkunde"));
    EXPECT_TRUE(field("Creator").startsWith(QStringLiteral("Lorbeerblatt, Version "))) << info.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ID: X[0-9A-F]+$")).match(field("Producer")).hasMatch())
        << info.toStdString();
    EXPECT_EQ(field("Pages"), QStringLiteral("1"));
    EXPECT_TRUE(field("Page size").contains(QStringLiteral("595")));   // A4
}

// Long names, clubs and races (60 to 100 characters, with and without spaces and hyphens) in
// the sample's layout: every word stays on the sheet, 5 mm from its edges, and nothing is lost.
TEST_F(PrintPdf, LongTextsStayOnThePrintableSheetAndWhole)
{
    const struct
    {
        const char *vorname, *name, *verein, *lauf, *wettkampf, *ak;
    } cases[] = {
        {"Maximilian-Alexander Konstantin", "Schmidt-Wittgenstein-Hohenberg",
         "Turn- und Sportverein Grün-Weiß Lindenhain-Oberdorf 1898 e.V.", "10 km Hauptlauf", "Herbstlauf", "M35"},
        // One word of 100 letters: no place to break, it only shrinks.
        {"Jo", "DonaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherungsanstaltsangestelltenvereinigungX",
         "Laufgemeinschaftderfreiwilligenfeuerwehrlindenhainoberdorfundumgebungeingetragenerverein",
         "Halbmarathonstaffellaufmitvierläufernüberjeweilszehnkilometerundzweihundertmeter", "Lauf", "M40"},
        // Hyphens but no spaces, and a race name of 100 characters with spaces.
        {"Anna-Lena-Sophie-Charlotte", "Müller-Lüdenscheidt-Oberhausen-Niederrhein",
         "SV-Eintracht-Felsberg-Niederzwehren-Obervellmar-Kassel-Land-Fußball-und-Leichtathletik",
         "Internationaler Lindenhainer Herbstlauf über zehn Kilometer durch Wald und Flur für die Jugend",
         "Lindenhainer Herbst- und Crosslauf-Meisterschaften der Kreise Nord und Süd 2026", "W20"},
        // A memo word too long for its box (the class in "(AK ...: 1. Platz)").
        {"Kim", "Li", "LG", "5 km", "Herbstlauf", "Seniorenklassemitsonderwertungfürzweiundsiebzigjährige"},
    };
    std::vector<lbtest::ResultRow> rows;
    for (const auto &c : cases) {
        lbtest::ResultRow r = row(c.vorname, c.name, c.verein, c.lauf, "0:41:03", "1");
        r.wettkampf = QString::fromUtf8(c.wettkampf);
        r.ak = QString::fromUtf8(c.ak);
        rows.push_back(r);
    }
    host.resultsPath = lbtest::makeResultsFile(dir.path(), rows);
    const std::vector<PageWords> pages = lbtest::pdfWords(printToPdf());
    ASSERT_EQ(pages.size(), std::size(cases));

    const double left = mmToPt(5), right = mmToPt(205), top = mmToPt(5), bottom = mmToPt(292);
    auto squeezed = [](QString text) { return text.remove(QLatin1Char(' ')); };
    for (const PageWords &page : pages) {
        for (const Word &w : page) {
            EXPECT_GE(w.xMin, left - 0.5) << w.text.toStdString();
            EXPECT_LE(w.xMax, right + 0.5) << w.text.toStdString();
            EXPECT_GE(w.yMin, top - 0.5) << w.text.toStdString();
            EXPECT_LE(w.yMax, bottom + 0.5) << w.text.toStdString();
        }
    }
    // Each athlete's page holds his texts whole (a text broken into two lines reads on).
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.vorname) + QLatin1Char(' ') + QString::fromUtf8(c.name);
        bool found = false;
        for (const PageWords &page : pages) {
            const QString text = squeezed(pageText(page));
            if (!text.contains(squeezed(name)))
                continue;
            found = true;
            for (const QString &part : {name, QString::fromUtf8(c.verein), QString::fromUtf8(c.lauf),
                                        QString::fromUtf8(c.wettkampf), QString::fromUtf8(c.ak)})
                EXPECT_TRUE(text.contains(squeezed(part))) << part.toStdString() << " in " << text.toStdString();
        }
        EXPECT_TRUE(found) << c.name;
    }
}

}   // namespace
