// Placeholder functions and the filling of element texts from a result row, the row read from
// a real SQLite file through the program's own query objects.

#include "certificate/CertificatePage.h"
#include "certificate/Placeholders.h"
#include "store/AbsDatabase.h"
#include "store/Errors.h"
#include "store/ResultRow.h"
#include "store/TemplateStore.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how bracketed column names in a text are found, replaced and filled, first by calling the
// functions with literal values and then through certificateText with a row from a SQLite file.
// The row tests share a fixture that writes a one-athlete file and opens a query on it. Each fill
// then builds a template with a single element, reads the rows from that open query and returns
// the element's text. The test that changes the file reopens the query before it fills again.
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

// An empty value clears the text only when the key is in it: "Herr [Name]!" becomes "", while
// "ohne Platzhalter" comes back as it was. An empty name is a key like the others and matches
// "[]".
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

// Dropping a placeholder takes one neighbouring blank along, on either side. In "[Vorname] [Name],
// LG" with an empty Name the blank before it goes, giving "Anna, LG". In "Herr [Vorname]  [Name]"
// three blanks would meet, and two remain.
TEST(FillPlaceholders, DroppingOnlyThePlaceholderKeepsTheRestOfTheText)
{
    const struct
    {
        const char *text, *vorname, *name, *result;
    } cases[] = {
        {"[Vorname] [Name]", "", "LT Lindenhain", "LT Lindenhain"},   // a team
        {"[Vorname] [Name]", "Anna", "", "Anna"},
        {"[Vorname] [Name]", "", "", ""},
        {"[Name], [Vorname]", "", "Berg", "Berg,"},
        {"[Vorname] [Name], LG", "Anna", "", "Anna, LG"},
        {"Herr [Vorname]  [Name]", "", "Berg", "Herr  Berg"},   // one blank goes with it
        {"[Vorname][Name]", "", "Berg", "Berg"},
        {"[Vorname] [Name]", "Anna", "Berg", "Anna Berg"},
    };
    for (const auto &c : cases) {
        // Stands in for a row: the names match exactly, and a column other than these two yields
        // an empty value.
        const auto valueOf = [&c](const QString &column) {
            return QString::fromUtf8(column == QLatin1String("Vorname")    ? c.vorname
                                         : column == QLatin1String("Name") ? c.name
                                                                           : "");
        };
        EXPECT_EQ(Placeholders::FillPlaceholders(QString::fromUtf8(c.text), valueOf,
                                                 Placeholders::EmptyValues::DropPlaceholder),
                  QString::fromUtf8(c.result))
            << c.text << " / " << c.vorname << " / " << c.name;
        // Without the choice, one empty value still empties the whole text.
        const bool anyEmpty = !*c.vorname || !*c.name;
        // Looking at the two values alone is enough because every text above names both columns. A
        // case with only one placeholder would need its own expectation here.
        EXPECT_EQ(Placeholders::FillPlaceholders(QString::fromUtf8(c.text), valueOf).isEmpty(), anyEmpty) << c.text;
    }
}

// An element of the cases' Visible and Inhalt, and a results file with one athlete.
class FillFromRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        // Verein holds "[Ort]", so filling it takes a second pass to reach "Lindenhain". AKPlatz
        // stays empty to show what a missing value does to the whole element.
        resultsFile = lbtest::makeResultsFile(
            dir.path(),
            {{QStringLiteral("R1"), QStringLiteral("A1"), QStringLiteral("Berg"), QStringLiteral("Anna"),
              QStringLiteral("[Ort]"), QStringLiteral("10 km"), QStringLiteral("W45"), QStringLiteral("0:41:03"),
              QStringLiteral("3"), QString(), QStringLiteral("[Wettkampf]"), QStringLiteral("Lindenhain"),
              QStringLiteral("01.11.2011")}});
        results.SetDatabaseFileName(resultsFile);
        // PlatzNr exists only in this query, not in the table. It shows that a computed numeric
        // column fills a text as well: "[PlatzNr]" gives "3".
        resultsQuery.SetSQL({QStringLiteral("SELECT *, CAST(Platz AS INTEGER) AS PlatzNr FROM RaceRecords")});
        resultsQuery.Open();
    }

    // What the element prints on the certificate of the athlete.
    QString text(ElementIndex which, const QString &inhalt, bool fillValues = true,
                 const QString &visible = QStringLiteral("Y"))
    {
        CertificateTemplate certificate;
        CertificateElement &e = certificate.elements[which];
        e.present = true;
        e.visible = TemplateFlags::ContainsY(visible);
        e.contents = inhalt;
        // Reads from the query as it was last opened, so a test that alters the file has to call
        // Open again first.
        const ResultRows rows = ResultRowReader::FromQuery(resultsQuery);
        EXPECT_EQ(rows.size(), 1u);
        // The flag goes in inverted: fillValues false gives PageFit {true}, which leaves the
        // placeholders standing.
        return certificateText(certificate, which, rows.at(0), PageFit {!fillValues});
    }

    // Uses an ordinary element. The title element follows a rule of its own, so its test calls
    // text directly.
    QString fill(const QString &inhalt, bool fillValues = true, const QString &visible = QStringLiteral("Y"))
    {
        return text(ElDSp0, inhalt, fillValues, visible);
    }

    // Declared first and therefore destroyed last, so the folder is removed only after the query
    // and the database object are gone.
    QTemporaryDir dir;
    QString resultsFile;
    ABSDatabase results {QStringLiteral("Namen")};
    // Built from results, which must stay declared above it.
    ABSQuery resultsQuery {results};
};

// "[]Anna" and "Sieg ] in [Lauf]" both have an empty first name, but only the former contains
// "[]", so only it is emptied.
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
    // Surrounding white space, line breaks included, is trimmed even when nothing is filled.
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
    // A null QString equals an empty one, so a hidden element may return either.
    for (const auto &c : cases)
        EXPECT_EQ(fill(QStringLiteral("[Vorname]"), true, QString::fromUtf8(c.visible)),
                  c.shown ? QStringLiteral("Anna") : QString())
            << c.visible;
}

// The word goes in whatever name the brackets hold, and there is no second pass: "[A] für [Name]"
// keeps its "[Name]".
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
        EXPECT_EQ(text(ElDTUrkunde, QString::fromUtf8(c.inhalt)), QString::fromUtf8(c.result)) << c.inhalt;
        // While field names are shown the title rule is off too, and the contents come back as
        // written.
        EXPECT_EQ(text(ElDTUrkunde, QString::fromUtf8(c.inhalt), false), QString::fromUtf8(c.inhalt)) << c.inhalt;
    }
    EXPECT_EQ(text(ElDTUrkunde, QStringLiteral("[Titel]"), true, QStringLiteral("N")), QString());
}

// Values that bring back their own placeholder must end, with what was filled kept.
TEST_F(FillFromRow, SelfReferencingValuesEnd)
{
    // Sets up three kinds of endless filling: a value that is its own placeholder, one that grows
    // with each pass, and two that name each other.
    lbtest::runSqlite(resultsFile,
                      QStringLiteral("UPDATE RaceRecords SET Vorname = '[Vorname]', Name = 'x[Name]', "
                                     "Verein = '[Lauf]', Lauf = '[Verein]';"));
    resultsQuery.Open();

    EXPECT_EQ(fill(QStringLiteral("[Vorname]")), QStringLiteral("[Vorname]"));
    // The text alternates between "[Verein]" and "[Lauf]", so the result also depends on where the
    // filling stops.
    EXPECT_EQ(fill(QStringLiteral("[Verein]")), QStringLiteral("[Verein]"));   // two values naming each other

    // Each pass puts one more "x" before the placeholder: "Herr [Name]", "Herr x[Name]", "Herr
    // xx[Name]". Only a limit can end this.
    const QString grown = fill(QStringLiteral("Herr [Name]"));
    EXPECT_TRUE(grown.startsWith(QStringLiteral("Herr xxxx")));
    EXPECT_TRUE(grown.endsWith(QStringLiteral("x[Name]")));
    // A pass adds one character net, as "[Name]" has 6 and "x[Name]" has 7. The result may exceed
    // the limit by at most 20.
    EXPECT_LE(grown.size(), Placeholders::MaxFilledLength + 20);
}

}   // namespace
