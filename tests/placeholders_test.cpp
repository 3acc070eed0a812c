// Placeholder functions and the filling of element texts from a result row, on real SQLite
// files read through the program's own query objects.

#include "certificate/Placeholders.h"
#include "store/AbsDatabase.h"
#include "store/Errors.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(FirstPlaceholderName, FindsTheTextBetweenTheFirstBrackets)
{
    const struct
    {
        const char *text, *name;
    } cases[] = {
        {"[Vorname] [Name]", "Vorname"},
        {"Platz: [Platz].", "Platz"},
        {"Sieg ] in [Lauf]", ""},   // first "]" before the first "["
        {"[]", ""},
        {"a [b[c] d", "b[c"},   // may hold a further "["
        {"ohne Klammern", ""},
        {"nur [offen", ""},
        {"nur zu]", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirstPlaceholderName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

TEST(ReplacePlaceholder, ReplacesOnlyTheFirstOccurrenceAndEmptiesOnEmptyValue)
{
    const struct
    {
        const char *name, *text, *value, *result;
    } cases[] = {
        {"Name", "[Name] und [Name]", "Berg", "Berg und [Name]"},
        {"Name", "Herr [Name]!", "Berg", "Herr Berg!"},
        {"Name", "Herr [Name]!", "", ""},   // the whole text vanishes
        {"Name", "ohne Platzhalter", "", "ohne Platzhalter"},
        {"Name", "[name] klein", "Berg", "[name] klein"},   // the key is compared exactly
        {"", "a[]b", "X", "aXb"},
        {"Verein", "[Verein]", "Müller & Söhne", "Müller & Söhne"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacePlaceholder(QString::fromUtf8(c.name), QString::fromUtf8(c.text), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.result))
            << c.text;
}

// A template file whose Textfields rows are the cases, and a results file with one athlete.
class FillFromRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        templateFile = dir.filePath(QStringLiteral("t.abs"));
        lbtest::runSqlite(templateFile,
                          QStringLiteral("CREATE TABLE Textfields (Element TEXT, Visible TEXT, Inhalt TEXT);"));
        resultsFile = lbtest::makeResultsFile(
            dir.path(),
            {{QStringLiteral("R1"), QStringLiteral("A1"), QStringLiteral("Berg"), QStringLiteral("Anna"),
              QStringLiteral("[Ort]"), QStringLiteral("10 km"), QStringLiteral("W45"), QStringLiteral("0:41:03"),
              QStringLiteral("3"), QString(), QStringLiteral("[Wettkampf]"), QStringLiteral("Lindenhain"),
              QStringLiteral("01.11.2011")}});
        results.SetDatabaseFileName(resultsFile);
        resultsQuery.SetSQL({QStringLiteral("SELECT *, CAST(Platz AS INTEGER) AS PlatzNr FROM RaceRecords")});
        resultsQuery.Open();
        templates.SetDatabaseFileName(templateFile);
    }

    void addElement(const QString &element, const QString &visible, const QString &inhalt)
    {
        auto quote = [](QString v) {
            return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        };
        lbtest::runSqlite(templateFile,
                          QStringLiteral("INSERT INTO Textfields VALUES (%1, %2, %3);")
                              .arg(quote(element), quote(visible), quote(inhalt)));
    }

    // Puts the element's row on the template query, as the print run's SELECT does.
    const ABSQuery &element(const QString &name)
    {
        elementQuery.SetSQL({QStringLiteral("SELECT * FROM Textfields WHERE Element = ?"), {name}});
        elementQuery.Open();
        EXPECT_FALSE(elementQuery.IsEmpty()) << name.toStdString();
        return elementQuery;
    }

    QString fill(const QString &inhalt, bool fillValues = true, const QString &visible = QStringLiteral("Y"))
    {
        const QString name = QStringLiteral("E%1").arg(++counter);
        addElement(name, visible, inhalt);
        return FillVarsByValues(element(name), resultsQuery, fillValues);
    }

    QTemporaryDir dir;
    QString templateFile, resultsFile;
    ABSDatabase templates {QStringLiteral("Urkunden")};
    ABSQuery elementQuery {templates};
    ABSDatabase results {QStringLiteral("Namen")};
    ABSQuery resultsQuery {results};
    int counter = 0;
};

TEST_F(FillFromRow, FillsPlaceholdersFromTheCurrentRow)
{
    const struct
    {
        const char *inhalt, *result;
    } cases[] = {
        {"[Vorname] [Name]", "Anna Berg"},
        {"[vorname]", "Anna"},   // column names without regard to case
        {"[Platz]. Platz", "3. Platz"},
        {"(AK [AK]: [AKPlatz]. Platz)", ""},   // AKPlatz empty: the element prints nothing
        {"Sieg ] in [Lauf]", "Sieg ] in [Lauf]"},
        {"[X]", ""},           // one-letter name
        {"[Unbekannt]", ""},   // no such column
        {"  ein Text ohne Klammern \t", "ein Text ohne Klammern"},
        {"[]Anna", ""},                       // the first pass with the empty name
        {"[Verein]", "Lindenhain"},           // a value with brackets is filled again
        {"Tag [TagDD], Jahr [JahrYY]", ""},   // not derived in this file: empty values
        {"[PlatzNr]. [Datum]", "3. 01.11.2011"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fill(QString::fromUtf8(c.inhalt)), QString::fromUtf8(c.result)) << c.inhalt;
}

TEST_F(FillFromRow, ShowsContentsUnchangedWhileFieldNamesAreShown)
{
    EXPECT_EQ(fill(QStringLiteral("[Vorname] [Name]"), false), QStringLiteral("[Vorname] [Name]"));
    EXPECT_EQ(fill(QStringLiteral(" [X] \r\n"), false), QStringLiteral("[X]"));
}

TEST_F(FillFromRow, VisibleCountsWhenItContainsY)
{
    const struct
    {
        const char *visible;
        bool shown;
    } cases[] = {
        {"Y", true}, {"y", true}, {"yes", true}, {"JY", true}, {"N", false}, {"", false}, {"J", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fill(QStringLiteral("[Vorname]"), true, QString::fromUtf8(c.visible)),
                  c.shown ? QStringLiteral("Anna") : QString())
            << c.visible;
}

TEST_F(FillFromRow, TitleRuleReplacesOnlyTheFirstPlaceholderByUrkunde)
{
    const struct
    {
        const char *inhalt, *result;
    } cases[] = {
        {"[Titel]", "Urkunde"},
        {"Urkunde", "Urkunde"},
        {"[A] für [Name]", "Urkunde für [Name]"},
        {"Ehren[Vorname]", "EhrenUrkunde"},   // no column is read
    };
    for (const auto &c : cases) {
        const QString name = QStringLiteral("T%1").arg(++counter);
        addElement(name, QStringLiteral("Y"), QString::fromUtf8(c.inhalt));
        EXPECT_EQ(FillTitleByRule(element(name), true), QString::fromUtf8(c.result)) << c.inhalt;
        EXPECT_EQ(FillTitleByRule(element(name), false), QString::fromUtf8(c.inhalt)) << c.inhalt;
    }
    addElement(QStringLiteral("Hidden"), QStringLiteral("N"), QStringLiteral("[Titel]"));
    EXPECT_EQ(FillTitleByRule(element(QStringLiteral("Hidden")), true), QString());
}

TEST_F(FillFromRow, MissingVisibleOrInhaltColumnRaises)
{
    lbtest::runSqlite(templateFile,
                      QStringLiteral("CREATE TABLE Kaputt (Element TEXT, Inhalt TEXT);"
                                     "INSERT INTO Kaputt VALUES ('E', '[Name]');"));
    elementQuery.SetSQL({QStringLiteral("SELECT * FROM Kaputt")});
    elementQuery.Open();
    EXPECT_THROW(FillVarsByValues(elementQuery, resultsQuery, true), EABSError);
    EXPECT_THROW(FillTitleByRule(elementQuery, true), EABSError);
}

// Values that bring back their own placeholder must end, with what was filled kept.
TEST_F(FillFromRow, SelfReferencingValuesEnd)
{
    lbtest::runSqlite(resultsFile,
                      QStringLiteral("UPDATE RaceRecords SET Vorname = '[Vorname]', Name = 'x[Name]', "
                                     "Verein = '[Lauf]', Lauf = '[Verein]';"));
    resultsQuery.Open();

    EXPECT_EQ(fill(QStringLiteral("[Vorname]")), QStringLiteral("[Vorname]"));
    EXPECT_EQ(fill(QStringLiteral("[Verein]")), QStringLiteral("[Verein]"));   // two values naming each other

    const QString grown = fill(QStringLiteral("Herr [Name]"));
    EXPECT_TRUE(grown.startsWith(QStringLiteral("Herr xxxx")));
    EXPECT_TRUE(grown.endsWith(QStringLiteral("x[Name]")));
    EXPECT_LE(grown.size(), Placeholders::MaxFilledLength + 20);
}

}   // namespace
