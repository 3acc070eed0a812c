// The SQL helper: RunSql modes, EmptyToNull, clause splitting and the two value cleaners,
// and values of every character stored through the intake's INSERT form.

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"
#include "store/ResultsStore.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using lbtest::querySqlite;
using lbtest::runSqlite;

namespace {

// Checks how SQL text with its values written into it is cleaned, split into lines and run. The
// fixture puts a table with two rows into a temporary file, points the database at it and counts
// rows through querySqlite, apart from the query under test. EmptyToNull, SplitClauses and the
// cleaners are static and are checked against lists of input and expected output without a
// database. The last test joins these parts: it cleans a difficult value, writes it through both
// statement forms and reads it back.
class RunSqlTest : public ::testing::Test
{
protected:
    // The fixture is built anew for each test, so a DELETE in one test does not reach the next.
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("t.abs"));
        runSqlite(file,
                  QStringLiteral("CREATE TABLE t (Element TEXT, Inhalt TEXT);"
                                 "INSERT INTO t VALUES ('A', 'eins'), ('B', 'zwei');"));
        db.SetDatabaseFileName(file);
    }
    int count() { return querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0).toInt(); }

    QTemporaryDir dir;
    QString file;
    ABSDatabase db {QStringLiteral("Urkunden")};
    ABSQuery query {db};
    TQOMMySQLTools sql;
};

TEST_F(RunSqlTest, ModesOpenExecuteAndOther)
{
    // Mode 0 opens the statement as a query and answers whether it found a row.
    EXPECT_TRUE(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM t WHERE Element=\"B\";")));
    // The query holds the statement as lines, broken at the same places as in the SplitClauses
    // cases below.
    EXPECT_EQ(query.SQL(), (QStringList {"SELECT *", "FROM t", "WHERE Element=\"B\";"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Inhalt")).AsString(), QStringLiteral("zwei"));

    // There is no C, so the answer is false, yet the statement ran and its empty result set stays
    // open.
    EXPECT_FALSE(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM t WHERE Element=\"C\";")));
    EXPECT_TRUE(query.Active());

    // Mode 1 executes without a result set; one of the two rows is left.
    EXPECT_TRUE(sql.RunSql(query, 1, QStringLiteral("DELETE FROM t WHERE Element=\"A\"")));
    EXPECT_EQ(count(), 1);

    // Any other mode runs nothing and answers false, and the former result set is gone.
    ASSERT_TRUE(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM t")));
    EXPECT_FALSE(sql.RunSql(query, 2, QStringLiteral("DELETE FROM t")));
    EXPECT_FALSE(sql.RunSql(query, -1, QStringLiteral("DELETE FROM t")));
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(count(), 1);

    // Engine errors arrive as exceptions in both modes, so false never stands for a missing table
    // or an unknown column here.
    EXPECT_THROW(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM Missing")), EABSError);
    EXPECT_THROW(sql.RunSql(query, 1, QStringLiteral("UPDATE t SET Nope=\"x\"")), EABSError);
}

TEST_F(RunSqlTest, NullForEmptyStoresNull)
{
    // With the last argument true, the empty literal becomes NULL before the statement runs.
    // Without it B keeps empty text, and querySqlite shows the difference by printing NULL as
    // <NULL>.
    sql.RunSql(query, 1, QStringLiteral("UPDATE t SET Inhalt=\"\" WHERE Element=\"A\";"), true);
    sql.RunSql(query, 1, QStringLiteral("UPDATE t SET Inhalt=\"\" WHERE Element=\"B\";"), false);
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT Element, Inhalt FROM t ORDER BY Element")),
              (std::vector<QStringList> {{"A", "<NULL>"}, {"B", ""}}));
    ASSERT_TRUE(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM t WHERE Element=\"A\"")));
    // The field is found although the column is spelled Inhalt, and NULL reads as an empty string.
    EXPECT_EQ(query.FieldByName(QStringLiteral("inhalt")).AsString(), QString());
}

// The replacement works from left to right and knows nothing of literals. Of three quotes in a row
// the first two become NULL and the third stays. Values must therefore hold no such pair, which
// both cleaners ensure by turning double quotes into single ones.
TEST(EmptyToNull, ReplacesEveryPairOfDoubleQuotes)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {R"(INSERT INTO t (a, b, c) VALUES ("x","","z");)", R"(INSERT INTO t (a, b, c) VALUES ("x",NULL,"z");)"},
        {R"(UPDATE t SET a="", b="" WHERE c="1";)", R"(UPDATE t SET a=NULL, b=NULL WHERE c="1";)"},
        {R"(a="x""y")", R"(a="xNULLy")"},   // also a pair inside a literal
        {R"(""")", R"(NULL")"},
        {"no quotes", "no quotes"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQOMMySQLTools::EmptyToNull(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// A new line starts at FROM, WHERE, AND or ORDER BY in upper or lower case, and the blank before
// the word is dropped. SET and VALUES start none, so an UPDATE breaks first at its WHERE.
TEST(SplitClauses, LinesAtClauseWordsOutsideLiterals)
{
    // The case with an escaped quote shows that a backslash keeps the literal open: the AND after
    // it stays in place, and the first break comes at the WHERE behind the real closing quote.
    const struct
    {
        QString statement;
        QStringList lines;
    } cases[] = {
        {QStringLiteral("SELECT * FROM Textfields WHERE Element=\"DTUrkunde\";"),
         {"SELECT *", "FROM Textfields", "WHERE Element=\"DTUrkunde\";"}},
        {QStringLiteral("select a from t where x=1 and y=2 AND z=3 order by a"),
         {"select a", "from t", "where x=1", "and y=2", "AND z=3", "order by a"}},
        {QStringLiteral("SELECT a, CAST(Platz as Integer) as PlatzNr FROM RaceRecords ORDER BY Lauf, PlatzNr"),
         {"SELECT a, CAST(Platz as Integer) as PlatzNr", "FROM RaceRecords", "ORDER BY Lauf, PlatzNr"}},
        {QStringLiteral("DELETE FROM RaceRecords"), {"DELETE", "FROM RaceRecords"}},
        {QStringLiteral("UPDATE t SET a=\"1\" WHERE b=\"2\";"), {"UPDATE t SET a=\"1\"", "WHERE b=\"2\";"}},
        {QStringLiteral("ALTER TABLE t ADD (IF NOT EXISTS c VARCHAR(5));"),
         {"ALTER TABLE t ADD (IF NOT EXISTS c VARCHAR(5));"}},
        {QStringLiteral("FROM x"), {"FROM x"}},   // needs a blank before the word
        // Clause words inside literals stay where they are.
        {QStringLiteral("INSERT INTO t (a, b) VALUES (\"Lauf FROM Dorf\",\" WHERE  AND  ORDER BY \");"),
         {"INSERT INTO t (a, b) VALUES (\"Lauf FROM Dorf\",\" WHERE  AND  ORDER BY \");"}},
        {QStringLiteral("UPDATE t SET a=\"x AND y\\\" AND z\" WHERE b=\"p ORDER BY q\" AND c='r AND s'"),
         {"UPDATE t SET a=\"x AND y\\\" AND z\"", "WHERE b=\"p ORDER BY q\"", "AND c='r AND s'"}},
        // ... and so do clause words in comments: a line break in a "--" comment would end it.
        {QStringLiteral("SELECT a -- Spalte FROM x\n, b FROM t"), {"SELECT a -- Spalte FROM x\n, b", "FROM t"}},
        {QStringLiteral("SELECT a /* AND b */ FROM t"), {"SELECT a /* AND b */", "FROM t"}},
    };
    for (const auto &c : cases) {
        // The old line must vanish, which shows that the list is replaced and not added to.
        QStringList lines {QStringLiteral("old line")};
        TQOMMySQLTools::SplitClauses(lines, c.statement);
        EXPECT_EQ(lines, c.lines) << c.statement.toStdString();
    }
    // An empty statement gives no lines at all, not one empty line.
    QStringList lines {QStringLiteral("old")};
    TQOMMySQLTools::SplitClauses(lines, QString());
    EXPECT_TRUE(lines.isEmpty());
}

TEST(ValueCleaners, EscapeForSqlAndStripForSql)
{
    const QChar nul(0);
    const struct
    {
        QString in;
        QString escaped;
        QString stripped;
    } cases[] = {
        {QStringLiteral("plain äöü"), QStringLiteral("plain äöü"), QStringLiteral("plain äöü")},
        {QStringLiteral("a\"b"), QStringLiteral("a\\'b"), QStringLiteral("a'b")},
        {QStringLiteral("it's"), QStringLiteral("it\\'s"), QStringLiteral("it's")},
        {QStringLiteral("C:\\x\\"), QStringLiteral("C:\\\\x\\\\"), QStringLiteral("C:x")},
        {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("a\\") + nul + QStringLiteral("b"),
         QStringLiteral("ab")},
        {QString(), QString(), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TQOMMySQLTools::EscapeForSql(c.in), c.escaped) << c.in.toStdString();
        EXPECT_EQ(TQOMMySQLTools::StripForSql(c.in), c.stripped) << c.in.toStdString();
        // The in-place form overwrites its argument, so it gets a copy and must agree with the
        // form that returns a value.
        QString inPlace = c.in;
        TQOMMySQLTools::EscapeForSqlInPlace(inPlace);
        EXPECT_EQ(inPlace, c.escaped);
    }
}

// Every character from 1 to 255 with quotes, backslashes and clause words, written through the
// intake's INSERT and through the editor's escaped form, reads back as each cleaner promises.
TEST_F(RunSqlTest, EveryCharacterSurvivesBothWritingForms)
{
    // NUL is left out here and appended only for the editor form, whose escaping keeps it.
    QString value;
    for (int c = 1; c <= 255; ++c)
        value += QChar(c);
    value += QStringLiteral(" FROM t WHERE a=\"1\" AND b='2' ORDER BY c; DROP TABLE t; -- \\\" \\' \\\\ \"\" end");

    // Intake form.
    const QString results = lbtest::makeResultsFile(dir.path(), {});
    // The fixture's query works on t.abs, so the results file gets a database and a query of its
    // own.
    ABSDatabase names(QStringLiteral("Namen"));
    ABSQuery namesQuery(names);
    names.SetDatabaseFileName(results);
    // The row fills WbTitel and Strecke, and both are read back below, so the columns have to be
    // added first.
    sql.RunSql(namesQuery, 1, RaceRecords::AddWbTitel);
    sql.RunSql(namesQuery, 1, RaceRecords::AddStrecke);
    RaceRecords::RowValues row;
    // Each slot gets the same cleaned text, then slot 0 is set back to a plain id.
    for (QString &v : row)
        v = TQOMMySQLTools::StripForSql(value);
    row[0] = QStringLiteral("R1");
    ASSERT_TRUE(sql.RunSql(namesQuery, 1, RaceRecords::InsertStatement(row)));
    ASSERT_TRUE(sql.RunSql(namesQuery, 0, QStringLiteral("SELECT * FROM RaceRecords")));
    ASSERT_EQ(namesQuery.RecordCount(), 1);
    for (const char *column : {"AthleteID", "Name", "WbTitel", "Strecke", "Datum"})
        EXPECT_EQ(namesQuery.FieldByName(QLatin1String(column)).AsString(), TQOMMySQLTools::StripForSql(value))
            << column;

    // Editor form: escaped, with null-for-empty. A double quote reads back as a single quote.
    const QString escaped = TQOMMySQLTools::EscapeForSql(value + QChar(0));
    // The value contains two double quotes in a row, but escaping has already made them single
    // quotes with backslashes. Null-for-empty therefore finds no pair to replace inside it.
    ASSERT_TRUE(sql.RunSql(
        query, 1, QStringLiteral("UPDATE t SET Inhalt=\"") + escaped + QStringLiteral("\" WHERE Element=\"A\";"),
        true));
    ASSERT_TRUE(sql.RunSql(query, 0, QStringLiteral("SELECT * FROM t WHERE Element=\"A\"")));
    // Backslashes and the NUL come back in full, since reading the literal undoes the escapes.
    // Only the double quotes differ.
    QString expected = value + QChar(0);
    expected.replace(QLatin1Char('"'), QLatin1Char('\''));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Inhalt")).AsString(), expected);
    // Table t still has both rows, so the DROP TABLE inside the value remained text.
    EXPECT_EQ(count(), 2);
}

}   // namespace
