// The SQL helper: RunSql modes with bound values, NULL for empty values, and the intake's
// value rule.

#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using lbtest::querySqlite;
using lbtest::runSqlite;

namespace {

class RunSqlTest : public ::testing::Test
{
protected:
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
};

TEST_F(RunSqlTest, ModesOpenExecuteAndOther)
{
    const SqlStatement second(QStringLiteral("SELECT * FROM t WHERE Element=?;"), {QStringLiteral("B")});
    EXPECT_TRUE(SqlRunner::RunSql(query, 0, second));
    EXPECT_EQ(query.SQL(), second);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Inhalt")).AsString(), QStringLiteral("zwei"));

    EXPECT_FALSE(
        SqlRunner::RunSql(query, 0, {QStringLiteral("SELECT * FROM t WHERE Element=?"), {QStringLiteral("C")}}));
    EXPECT_TRUE(query.Active());

    EXPECT_TRUE(SqlRunner::RunSql(query, 1, {QStringLiteral("DELETE FROM t WHERE Element=?"), {QStringLiteral("A")}}));
    EXPECT_EQ(count(), 1);

    // Any other mode runs nothing and answers false, and the former result set is gone.
    ASSERT_TRUE(SqlRunner::RunSql(query, 0, QStringLiteral("SELECT * FROM t")));
    EXPECT_FALSE(SqlRunner::RunSql(query, 2, QStringLiteral("DELETE FROM t")));
    EXPECT_FALSE(SqlRunner::RunSql(query, -1, QStringLiteral("DELETE FROM t")));
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(count(), 1);

    EXPECT_THROW(SqlRunner::RunSql(query, 0, QStringLiteral("SELECT * FROM Missing")), EABSError);
    EXPECT_THROW(SqlRunner::RunSql(query, 1, {QStringLiteral("UPDATE t SET Nope=?"), {QStringLiteral("x")}}),
                 EABSError);
}

// With null-for-empty (the editor's save) an empty text value is stored as NULL; without it
// (the intake, the import) as empty text. Other values and the WHERE's values stay as they are.
TEST_F(RunSqlTest, NullForEmptyStoresNull)
{
    const QString update = QStringLiteral("UPDATE t SET Inhalt=? WHERE Element=?;");
    SqlRunner::RunSql(query, 1, {update, {QString(), QStringLiteral("A")}}, true);
    SqlRunner::RunSql(query, 1, {update, {QStringLiteral(""), QStringLiteral("B")}}, false);
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT Element, Inhalt FROM t ORDER BY Element")),
              (std::vector<QStringList> {{"A", "<NULL>"}, {"B", ""}}));
    ASSERT_TRUE(
        SqlRunner::RunSql(query, 0, {QStringLiteral("SELECT * FROM t WHERE Element=?"), {QStringLiteral("A")}}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("inhalt")).AsString(), QString());

    // An empty name in the WHERE matches no row, with or without the rule.
    SqlRunner::RunSql(query, 1, {update, {QStringLiteral("x"), QString()}}, true);
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t WHERE Inhalt='x'")).at(0).at(0),
              QStringLiteral("0"));
    SqlRunner::RunSql(query, 1, {update, {QStringLiteral(" "), QStringLiteral("B")}}, true);
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT quote(Inhalt) FROM t WHERE Element='B'")).at(0).at(0),
              QStringLiteral("' '"));
}

TEST(IntakeValueRule, StripForSqlDropsBackslashAndNulAndTurnsDoubleQuotes)
{
    const QChar nul(0);
    const struct
    {
        QString in;
        QString stripped;
    } cases[] = {
        {QStringLiteral("plain äöü"), QStringLiteral("plain äöü")},
        {QStringLiteral("a\"b"), QStringLiteral("a'b")},
        {QStringLiteral("it's"), QStringLiteral("it's")},
        {QStringLiteral("C:\\x\\"), QStringLiteral("C:x")},
        {QStringLiteral("a") + nul + QStringLiteral("b"), QStringLiteral("ab")},
        {QStringLiteral("\t\r\n\x01"), QStringLiteral("\t\r\n\x01")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlRunner::StripForSql(c.in), c.stripped) << c.in.toStdString();
}

}   // namespace
