// The results table: the opening sequence for output and the intake's statements.

#include "store/AbsDatabase.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>

using lbtest::querySqlite;
using lbtest::ResultRow;

namespace {

// Runs the opening sequence for output and the intake's statements against SQLite files in a
// temporary directory, then compares what the store's query shows with a direct look through
// querySqlite. The row builder takes the values that vary between tests and fills in the rest. A
// test makes a results file, gives its path to OpenForOutput or sets it on the database, and walks
// the rows through the query's cursor. The last test needs no database: it looks only at the
// statement text and its bound values.
ResultRow row(const QString &athlete, const QString &lauf, const QString &ak, const QString &platz,
              const QString &leistung = QStringLiteral("0:30:00"), const QString &datum = QStringLiteral("01.11.2011"))
{
    ResultRow r;
    r.raceId = QStringLiteral("R");
    r.athleteId = athlete;
    // Name and Vorname are built from the id, so athlete a10 becomes Na10 and Va10.
    r.name = QStringLiteral("N") + athlete;
    r.vorname = QStringLiteral("V") + athlete;
    r.verein = QStringLiteral("LG Lindenhain");
    r.lauf = lauf;
    r.ak = ak;
    r.leistung = leistung;
    r.platz = platz;
    // One argument fills both place fields, so these rows cannot show which of the two an order
    // relies on.
    r.akPlatz = platz;
    r.wettkampf = QStringLiteral("Herbstlauf");
    r.ort = QStringLiteral("Lindenhain");
    r.datum = datum;
    return r;
}

// No path is set here: a test has to set one on db or leave that to OpenForOutput.
class OpeningSequenceTest : public ::testing::Test
{
protected:
    // Collects the ids in cursor order, which is what the order checks compare. The query must be
    // open.
    QStringList athletes()
    {
        QStringList ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName(QStringLiteral("AthleteID")).AsString();
        // The loop ends past the last row; going back lets the caller read fields of the first row
        // straight away.
        query.First();
        return ids;
    }

    // Members are destroyed in reverse order, so the query goes before the database it was built
    // on, and the directory goes last.
    QTemporaryDir dir;
    ABSDatabase db {QStringLiteral("Namen")};
    ABSQuery query {db};
};

TEST_F(OpeningSequenceTest, RowsInPrintOrderWithDerivedDayAndYear)
{
    // The rows are listed out of print order, so reading them in the order of this list would fail
    // the check below.
    const QString file =
        lbtest::makeResultsFile(dir.path(),
                                {row("a2", "10 km", "M35", "2"), row("b1", "5 km", "W20", "1", "0:20:00", "18.10.2026"),
                                 row("a10", "10 km", "M35", "10"), row("a1", "10 km", "M35", "1"),
                                 row("c1", "10 km", "M30", "3"), row("a1b", "10 km", "M35", "1", "0:29:00")});
    // The connection pointed elsewhere before: the sequence repoints it.
    db.SetDatabaseFileName(dir.filePath(QStringLiteral("elsewhere.abs")));

    ASSERT_TRUE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_EQ(db.DatabaseFileName(), file);
    // "10 km" sorts before "5 km" as text, then M30 before M35, then the place as a number, 2
    // before 10. In the tie at place 1, a1b with 0:29:00 comes before a1 with 0:30:00.
    EXPECT_EQ(athletes(), (QStringList {"c1", "a1b", "a1", "a2", "a10", "b1"}));
    // athletes() has rewound the cursor to c1, and RecNo counts from 0.
    EXPECT_EQ(query.RecNo(), 0);
    EXPECT_EQ(query.FieldByName(QStringLiteral("platznr")).AsInteger(), 3);
    for (query.First(); !query.Eof(); query.Next()) {
        const QString id = query.FieldByName(QStringLiteral("AthleteID")).AsString();
        // Both values are text cut from Datum: 18.10.2026 gives 18 and 26, 01.11.2011 gives 01 and
        // 11 with the leading zero kept.
        EXPECT_EQ(query.FieldByName(QStringLiteral("TagDD")).AsString(), id == "b1" ? "18" : "01") << id.toStdString();
        EXPECT_EQ(query.FieldByName(QStringLiteral("JahrYY")).AsString(), id == "b1" ? "26" : "11") << id.toStdString();
        EXPECT_TRUE(query.FieldByName(QStringLiteral("WbTitel")).IsNull());
    }
    query.First();
    const auto columns = querySqlite(file, QStringLiteral("SELECT name FROM pragma_table_info('RaceRecords')"));
    // The 15 columns that the INSERT names plus TagDD and JahrYY.
    EXPECT_EQ(columns.size(), 17u);

    // A second opening finds both columns in place and changes nothing but the derived values.
    ASSERT_TRUE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT name FROM pragma_table_info('RaceRecords')")), columns);
    EXPECT_EQ(query.RecordCount(), 6);
}

// TagDD and JahrYY are written only into rows that lack them; with every row in place the file
// is not written at all, so a timing program holding the write lock does not hold up the opening.
TEST_F(OpeningSequenceTest, DerivesOnlyWhereARowLacksTheValues)
{
    const QString file =
        lbtest::makeResultsFile(dir.path(),
                                {row("a", "10 km", "M35", "1"), row("b", "10 km", "M35", "2", "0:31:00", "18.10.2026"),
                                 row("c", "10 km", "M35", "3", "0:32:00", QString())});
    // The trigger logs the id of each updated row even if the new values equal the old ones, so
    // the test sees writes and not just changes.
    lbtest::runSqlite(file,
                      QStringLiteral("CREATE TABLE Rewritten (AthleteID TEXT);"
                                     "CREATE TRIGGER LogUpdate AFTER UPDATE ON RaceRecords BEGIN "
                                     "INSERT INTO Rewritten VALUES (new.AthleteID); END;"));
    // Returns the ids logged since the last call and empties the log, so each check covers only
    // the opening just before it.
    auto rewritten = [&] {
        QStringList ids;
        for (const QStringList &r : querySqlite(file, QStringLiteral("SELECT AthleteID FROM Rewritten ORDER BY 1")))
            ids << r.at(0);
        lbtest::runSqlite(file, QStringLiteral("DELETE FROM Rewritten;"));
        return ids;
    };
    auto derived = [&] {
        return querySqlite(file, QStringLiteral("SELECT AthleteID, TagDD, JahrYY FROM RaceRecords ORDER BY 1"));
    };
    // Row c has no date and gets empty text, not NULL. That counts as being in place, or c would
    // be written again at each opening.
    const std::vector<QStringList> expected = {{"a", "01", "11"}, {"b", "18", "26"}, {"c", "", ""}};

    ASSERT_TRUE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_EQ(rewritten(), (QStringList {"a", "b", "c"}));
    EXPECT_EQ(derived(), expected);

    sqlite3 *timing = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &timing, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once while readers may go on. An UPDATE in the
    // opening would fail here even if it matched no row.
    ASSERT_EQ(sqlite3_exec(timing, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NO_THROW(EXPECT_TRUE(RaceRecords::OpenForOutput(db, query, file)));
    EXPECT_EQ(query.RecordCount(), 3);
    // The lock has to be released and db closed before rewritten() runs, because its DELETE is a
    // write too.
    sqlite3_exec(timing, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(timing);
    db.Close();
    EXPECT_EQ(rewritten(), QStringList());

    // Two ways to lack the values: a has a year that is filled but unusable, d comes without
    // either value. Rows b and c must stay unwritten.
    lbtest::runSqlite(file,
                      QStringLiteral("UPDATE RaceRecords SET JahrYY='xx' WHERE AthleteID='a';"
                                     "INSERT INTO RaceRecords (AthleteID, Lauf, Platz, Datum) "
                                     "VALUES ('d', '10 km', '4', '03.04.2025');"));
    rewritten();   // not the program's own update
    ASSERT_TRUE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_EQ(rewritten(), (QStringList {"a", "d"}));
    // The year of a is back to 11, so the earlier list holds again; 03.04.2025 adds 03 and 25 for
    // d.
    auto all = expected;
    all.push_back({"d", "03", "25"});
    EXPECT_EQ(derived(), all);
    EXPECT_EQ(query.RecordCount(), 4);
}

TEST_F(OpeningSequenceTest, EmptyTableStopsAfterTheQuery)
{
    const QString file = lbtest::makeResultsFile(dir.path(), {});
    // False means that there are no rows, not that something failed: the query stays open on an
    // empty result set.
    EXPECT_FALSE(RaceRecords::OpenForOutput(db, query, file));
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_TRUE(query.Eof());
    // The two columns were added before the query ran.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM pragma_table_info('RaceRecords')")).at(0).at(0),
              QStringLiteral("17"));
}

TEST_F(OpeningSequenceTest, MissingResultsFileRaisesAndCreatesNothing)
{
    // The folder is missing as well. This case throws, so a caller can tell it from an empty
    // table, which answers false.
    const QString missing = dir.filePath(QStringLiteral("Results/Results.abs"));
    EXPECT_THROW(RaceRecords::OpenForOutput(db, query, missing), EABSError);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(query.Active());
}

TEST_F(OpeningSequenceTest, IntakeStatementsClearInsertAndOrder)
{
    const QString file = lbtest::makeResultsFile(dir.path(), {row("old", "10 km", "M35", "1")});
    db.SetDatabaseFileName(file);
    // The INSERT names WbTitel and Strecke, so these columns must exist before the first row is
    // written.
    RaceRecords::AddOptionalColumns(query);
    ASSERT_TRUE(SqlRunner::RunSql(query, 1, RaceRecords::DeleteAll));
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM RaceRecords")).at(0).at(0), QStringLiteral("0"));

    const struct
    {
        const char *athlete, *race, *ak, *place, *value;
    } rows[] = {{"x10", "HM", "M40", "10", "1:30:00"},
                {"x2", "HM", "M30", "2", "1:20:00"},
                {"x1", "HM", "M45", "1", "1:10:00"},
                {"y1", "5 km", "W20", "1", "0:20:00"}};
    for (const auto &r : rows) {
        // The values go by position, in the column order of the INSERT. A swapped pair would still
        // compile and end up in the wrong columns.
        RaceRecords::RowValues v {QStringLiteral("R1"),
                                  QString::fromLatin1(r.athlete),
                                  QStringLiteral("Groß"),
                                  QStringLiteral("Jürgen"),
                                  QString(),
                                  QString::fromLatin1(r.race),
                                  QStringLiteral("HM Titel"),
                                  QStringLiteral("21,1"),
                                  QString::fromLatin1(r.ak),
                                  QString::fromLatin1(r.value),
                                  QString::fromLatin1(r.place),
                                  QStringLiteral("1"),
                                  QStringLiteral("Lauf"),
                                  QStringLiteral("Ort"),
                                  QStringLiteral("18.10.2026")};
        ASSERT_TRUE(SqlRunner::RunSql(query, 1, RaceRecords::InsertStatement(v)));
    }
    // The shared derive-and-open step derives TagDD and JahrYY and gives the rows in intake order.
    ASSERT_TRUE(RaceRecords::DeriveAndOpen(query, RaceRecords::IntakeOrderQuery));
    // Lauf comes first, then the place as a number. AK plays no part: x1 with M45 stands before x2
    // with M30.
    EXPECT_EQ(athletes(), (QStringList {"y1", "x1", "x2", "x10"}));
    // A null and an empty QString compare equal, so this does not tell how the missing Verein is
    // stored.
    EXPECT_EQ(query.FieldByName(QStringLiteral("Verein")).AsString(), QString());
    EXPECT_EQ(query.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Groß"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("JahrYY")).AsString(), QStringLiteral("26"));
}

TEST(InsertStatement, OneTextForEveryRowWithTheValuesBound)
{
    RaceRecords::RowValues v;
    // Each slot holds its own index, so a shifted or swapped value shows up at once.
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i)
        v[static_cast<std::size_t>(i)] = QString::number(i);
    // Slot 4 covers a null value. The text in slot 2 would end a quoted literal and start a DELETE
    // if it were pasted into the SQL; bound, it must arrive unchanged.
    v[4] = QString();
    v[2] = QStringLiteral("x\"); DELETE FROM RaceRecords; --\\");
    const SqlStatement insert = RaceRecords::InsertStatement(v);
    EXPECT_EQ(insert.sql,
              QStringLiteral("INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, "
                             "WbTitel, Strecke, AK, Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    ASSERT_EQ(insert.values.size(), RaceRecords::InsertColumnCount);
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i)
        EXPECT_EQ(insert.values[i], QVariant(v[static_cast<std::size_t>(i)])) << i;
    v[2] = QStringLiteral("y");
    EXPECT_EQ(RaceRecords::InsertStatement(v).sql, insert.sql);
}

}   // namespace
