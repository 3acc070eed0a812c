// The verification code and the project's secret: the fixed formula against values worked out
// independently, a changed time or name giving another code, the secret made once, kept in
// the template and made anew on request, and the address the results-page placeholder gives.

#include "certificate/ExtraPlaceholders.h"
#include "certificate/ProjectSecret.h"
#include "certificate/VerificationCode.h"
#include "store/Errors.h"
#include "store/TemplateExtras.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using lbtest::u;

namespace {

QByteArray countingSecret()
{
    QByteArray secret;
    for (int i = 0; i < 32; ++i)
        secret.append(char(i));
    return secret;
}

}   // namespace

TEST(VerificationCode, FixedFormulaGivesTheSameCodeForTheSameValues)
{
    // Expected codes computed outside the program (HMAC-SHA-256, first 50 bits, base 32).
    struct Case
    {
        const char *raceId, *athleteId, *name, *vorname, *leistung, *code;
    };
    const Case cases[] = {
        {"R1", "A7", "Müller", "Jürgen", "0:41:07", "LBVF9APXMV"},
        {" R1 ", "A7", "Müller ", "Jürgen", "0:41:07 ", "LBVF9APXMV"},   // values are trimmed
        {"R1", "A7", "Müller", "Jürgen", "0:41:08", "95QAWL5U4E"},       // another time
        {"R1", "A7", "Möller", "Jürgen", "0:41:07", "9JGX3VTVSY"},       // another name
        {"R1", "A7", "", "", "", "D5M3XNSKT4"},
    };
    for (const Case &c : cases) {
        const QString code = VerificationCode::Compute(countingSecret(), u(c.raceId), u(c.athleteId), u(c.name),
                                                       u(c.vorname), u(c.leistung));
        EXPECT_EQ(code, QString::fromLatin1(c.code)) << c.name << " " << c.leistung;
    }
    // The five values are kept apart: moving text from one to the next changes the code.
    EXPECT_NE(VerificationCode::Compute(countingSecret(), u("R1"), u("A7"), u("Lee"), u(""), u("")),
              VerificationCode::Compute(countingSecret(), u("R1"), u("A7"), u(""), u("Lee"), u("")));
    // Another project's secret gives another code.
    QByteArray other = countingSecret();
    other[0] = 'x';
    EXPECT_NE(VerificationCode::Compute(other, u("R1"), u("A7"), u("Müller"), u("Jürgen"), u("0:41:07")),
              QStringLiteral("LBVF9APXMV"));
}

TEST(VerificationCode, RowValuesAndPlaceholderFilling)
{
    const QHash<QString, QString> row {{QStringLiteral("RaceID"), u("R1")},
                                       {QStringLiteral("AthleteID"), u("A7")},
                                       {QStringLiteral("Name"), u("Müller")},
                                       {QStringLiteral("Vorname"), u("Jürgen")},
                                       {QStringLiteral("Leistung"), u("0:41:07")}};
    const ExtraPlaceholders::Column column = [&row](const QString &name) { return row.value(name); };
    ExtraPlaceholders extras;
    extras.Set(countingSecret(), u("https://lauf.example/2026"));
    EXPECT_EQ(extras.Fill(u("[Ergebnisseite]pruefen.htm#[Prüfcode]"), column),
              u("https://lauf.example/2026/pruefen.htm#LBVF9APXMV"));
    EXPECT_EQ(extras.Fill(u("[PRÜFCODE] für [Vorname]"), column), u("LBVF9APXMV für Jürgen"));

    // Without an address the whole content is empty, as with any empty placeholder.
    extras.Set(countingSecret(), QString());
    EXPECT_EQ(extras.Fill(u("[Ergebnisseite]pruefen.htm#[Prüfcode]"), column), QString());

    // A code without a secret is an error, not a code of an empty key.
    extras.Set(QByteArray(), QString());
    EXPECT_THROW(extras.Fill(u("[Prüfcode]"), column), EReportError);
    EXPECT_EQ(extras.Fill(u("[Name]"), column), u("Müller"));
}

TEST(VerificationCode, ResultsAddressNamesTheFolderOfThePage)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"  https://lauf.example/ergebnisse/  ", "https://lauf.example/ergebnisse/"},
        {"https://lauf.example/ergebnisse", "https://lauf.example/ergebnisse/"},
        {"https://lauf.example/ergebnisse/index.htm", "https://lauf.example/ergebnisse/"},
        {"https://lauf.example/2026/Index.HTML", "https://lauf.example/2026/"},
        {"https://lauf.example", "https://lauf.example/"},
        {"https://lauf.example/lauf.2026", "https://lauf.example/lauf.2026/"},
    };
    for (const auto &[configured, expected] : cases)
        EXPECT_EQ(ExtraPlaceholders::ResultsFolderAddress(u(configured)), u(expected)) << configured;
}

TEST(ProjectSecret, MadeOnceKeptInTheTemplateAndRenewedOnRequest)
{
    QTemporaryDir dir;
    const QString file = lbtest::makeTemplateFile(dir.path());
    EXPECT_TRUE(ProjectSecret::Read(file).isEmpty());

    const QByteArray first = ProjectSecret::Ensure(file);
    ASSERT_EQ(first.size(), ProjectSecret::Bytes);
    EXPECT_EQ(ProjectSecret::Ensure(file), first);
    EXPECT_EQ(ProjectSecret::Read(file), first);
    EXPECT_EQ(TemplateExtras::read(file).value(QString(), QStringLiteral("Pruefschluessel")),
              QString::fromLatin1(first.toHex()));

    const QByteArray renewed = ProjectSecret::Renew(file);
    EXPECT_EQ(renewed.size(), ProjectSecret::Bytes);
    EXPECT_NE(renewed, first);
    EXPECT_EQ(ProjectSecret::Read(file), renewed);

    // Two templates never get the same secret.
    const QString second = lbtest::makeTemplateFile(dir.path(), QStringLiteral("UrkundeGruen.jpg"), u("Zweite.abs"));
    EXPECT_NE(ProjectSecret::Ensure(second), renewed);
}

TEST(ProjectSecret, ATemplateWithoutSecretGivesAnErrorOnlyWhenACodeIsNeeded)
{
    QTemporaryDir dir;
    // A template that cannot be written (here: one that is not there) keeps no secret.
    ExtraPlaceholders extras;
    extras.Begin(dir.filePath(QStringLiteral("fehlt.abs")), QString());
    const ExtraPlaceholders::Column column = [](const QString &name) { return name; };
    EXPECT_EQ(extras.Fill(u("[Vorname] ohne Code"), column), u("Vorname ohne Code"));
    try {
        extras.Fill(u("[Prüfcode]"), column);
        ADD_FAILURE() << "no error";
    } catch (const EReportError &e) {
        EXPECT_TRUE(e.message().startsWith(u("Der Prüfcode kann nicht berechnet werden"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fehlt.abs"))));
}
