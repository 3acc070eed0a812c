// The check page of the web export in a real browser (headless Chromium): a real code, from
// the address's "#" or "?code=", shows its athlete; a changed code is refused. The page holds
// neither the codes nor the project's secret.

#include "certificate/CheckPage.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/ProjectSecret.h"
#include "certificate/VerificationCode.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using lbtest::u;

// The page's document after its script ran, as headless Chromium gives it.
QString browserDom(const QUrl &url)
{
    // A new profile for each call, so no run sees the state of another. It is declared before the
    // process and therefore removed after it.
    QTemporaryDir profile;
    QStringList arguments {QStringLiteral("--headless"),
                           QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-quic"),
                           QStringLiteral("--no-first-run"),
                           QStringLiteral("--disable-background-networking"),
                           QStringLiteral("--disable-component-update"),
                           QStringLiteral("--disable-sync"),
                           QStringLiteral("--user-data-dir=") + profile.path()};
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");   // Chromium refuses its sandbox as root
    // Chromium prints the document as markup once it has loaded. Full encoding turns umlauts,
    // spaces and quotes in the address into percent signs and digits, so it arrives as one plain
    // argument.
    arguments << QStringLiteral("--dump-dom") << url.toString(QUrl::FullyEncoded);
    QProcess browser;
    browser.start(QStringLiteral("chromium"), arguments);
    // After a minute the browser is killed and waited for, so that it no longer uses the profile
    // folder when that is removed. ADD_FAILURE does not return: the caller still gets whatever was
    // printed.
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished();
        ADD_FAILURE() << "chromium did not end";
    }
    return QString::fromUtf8(browser.readAllStandardOutput());
}

// Exports a small project with the web template the program ships, then keeps the project's secret
// and the path of the written check page for the tests.
class CheckPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString projectDir = dir.filePath(QStringLiteral("Projekt"));
        const QString webTemplate = projectDir + QStringLiteral("/Kranzvorlage");
        ASSERT_TRUE(QDir().mkpath(webTemplate + QStringLiteral("/index_htm_files")));
        const QString shipped = lbtest::programDir() + QStringLiteral("/Ehrenblatt/Templates/Kranzvorlage/");
        // QFile::copy creates no folders, so the target folders are made above.
        for (const char *name : {"index.htm", "pruefen.htm", "index_htm_files/style.css"})
            ASSERT_TRUE(QFile::copy(shipped + u(name), webTemplate + QLatin1Char('/') + u(name))) << name;
        core.ProgramDir = lbtest::programDir();
        host.templatePath = lbtest::makeTemplateFile(projectDir);
        host.webOutDir = dir.filePath(QStringLiteral("Web"));
        host.showPreview = false;
        // The second athlete's names hold a closing script tag, an apostrophe, an ampersand and
        // double quotes: characters that would break the page if they were written into it as they
        // are.
        host.resultsPath = lbtest::makeResultsFile(
            projectDir,
            {lbtest::herbstlaufRow("R1", "17", "Jürgen", "Müller-Lüdenscheidt", "10 km", "M40", "1"),
             lbtest::herbstlaufRow("R2", "112", "Zoë </script>", "O'Brien & \"Sohn\"", "5 km", "W20", "1")});
        try {
            commands.RunCommand(OutputKind::WebExport);
        } catch (const ELorbeerblatt &e) {
            FAIL() << e.what();
        }
        ASSERT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
        // The export creates the secret, so it can be read only now; codeOf() depends on it.
        secret = ProjectSecret::Read(host.templatePath);
        ASSERT_FALSE(secret.isEmpty());
        page = host.webOutDir + QLatin1Char('/') + CheckPage::FileName;
    }

    // Computes the code the export should have used for an athlete. The surname comes before the
    // first name here, the other way round than in the rows above, and the time must equal the one
    // herbstlaufRow fills in.
    QString codeOf(const char *raceId, const char *athleteId, const char *name, const char *vorname) const
    {
        return VerificationCode::Compute(secret, u(raceId), u(athleteId), u(name), u(vorname), u("0:40:00"));
    }

    QTemporaryDir dir;
    lbtest::MessageRecorder messages;
    DataCore core;
    lbtest::FakeOutputHost host;
    CommandGate gate;
    // Has to follow the core, host and gate it is built from.
    OutputCommands commands {core, host, gate};
    QByteArray secret;
    QString page;
};

}   // namespace

TEST_F(CheckPageTest, ARealCodeShowsItsAthleteAndAChangedOneIsRefused)
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        GTEST_FAIL() << "chromium is not installed";
    const QString code = codeOf("R1", "17", "Müller-Lüdenscheidt", "Jürgen");
    const QString refused = u("Dieser Prüfcode gehört zu keiner Urkunde dieser Veranstaltung.");

    QUrl url = QUrl::fromLocalFile(page);
    // The page is opened straight from disk; the part after "#" is read by its script, with no
    // server involved.
    url.setFragment(code);
    const QString shown = browserDom(url);
    EXPECT_TRUE(shown.contains(u("<td id=\"name\">Jürgen Müller-Lüdenscheidt</td>"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u("<td id=\"lauf\">10 km</td>")));
    EXPECT_TRUE(shown.contains(u("<td id=\"platz\">1</td>")));
    EXPECT_TRUE(shown.contains(u("<td id=\"zeit\">0:40:00</td>")));
    // The answer and the refusal are both in the document at all times; the script hides one of
    // them through its style.
    EXPECT_TRUE(shown.contains(u("id=\"unbekannt\" style=\"display: none")));

    // One character changed: refused.
    QString changed = code;
    // Replaces the tenth character by A, or by B if it is A already, so the changed code differs
    // from the real one in every run.
    changed[9] = changed[9] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    url.setFragment(changed);
    const QString refusal = browserDom(url);
    EXPECT_TRUE(refusal.contains(u("id=\"antwort\" style=\"display: none"))) << refusal.toStdString();
    // An empty style attribute shows that the script took the hiding away from the refusal.
    EXPECT_TRUE(refusal.contains(u("id=\"unbekannt\" style=\"\">") + refused)) << refusal.toStdString();

    // "?code=", typed in lower case: a value with markup and quotes stays text.
    url = QUrl::fromLocalFile(page);
    // The address is built anew from the file, so no code is left after "#" and only the query can
    // supply one.
    url.setQuery(QStringLiteral("code=") + codeOf("R2", "112", "O'Brien & \"Sohn\"", "Zoë </script>").toLower());
    const QString other = browserDom(url);
    // Chromium writes < and & in text as entities but leaves double quotes alone. The escaped tag
    // therefore shows that the name came in as text and not as an element.
    EXPECT_TRUE(other.contains(u("<td id=\"name\">Zoë &lt;/script&gt; O'Brien &amp; \"Sohn\"</td>")))
        << other.toStdString();
}

TEST_F(CheckPageTest, ThePageHoldsNeitherTheCodesNorTheSecret)
{
    const QByteArray bytes = lbtest::readFile(page);
    ASSERT_FALSE(bytes.isEmpty());
    const QString code = codeOf("R1", "17", "Müller-Lüdenscheidt", "Jürgen");
    EXPECT_FALSE(bytes.contains(code.toLatin1()));
    // The digest is what the page can compare a typed code with: the script can test a code, but
    // the code itself cannot be read off the page.
    EXPECT_TRUE(bytes.contains(VerificationCode::Digest(code).toLatin1()));
    EXPECT_FALSE(bytes.contains(secret.toHex()));
    // The placeholder for the check data must have been replaced.
    EXPECT_FALSE(bytes.contains("[Pruefdaten]"));
    // Values are script text in ASCII alone: no "</script>" can end the script early.
    EXPECT_EQ(bytes.count("</script>"), 1);
}
