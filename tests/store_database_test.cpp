// The database seam on real SQLite files: connecting, statements with bound values, adding a
// missing column, cursor and field reading, locks and transactions.

#include "store/AbsDatabase.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>

#include <sqlite3.h>
#include <thread>

using lbtest::querySqlite;
using lbtest::runSqlite;

namespace {

// Drives ABSDatabase and ABSQuery against a SQLite file that is built anew for each test in a
// temporary folder with three known rows. Statements go through exec and open, which share one
// query object, so a new statement replaces the text and rows of the one before. Results are then
// checked from two sides: through the query's cursor and fields, and through querySqlite, which
// gets the file path and not the connection. runSqlite plays the other program that changes the
// file from outside. The tests also pin error texts, which must begin with the file's path.
class DatabaseTest : public ::testing::Test
{
protected:
    // The rows are chosen for the tests below: Platz is text, so '10' sorts before '2' unless it
    // is cast, and the NULL in Datum shows how missing values pass through. The file is built
    // before db gets its name, because running a statement on a missing file is an error. If the
    // assertion fails, GoogleTest skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("t.abs"));
        runSqlite(file,
                  QStringLiteral("CREATE TABLE t (Name VARCHAR(20), Platz VARCHAR(5), Datum VARCHAR(10));"
                                 "INSERT INTO t VALUES ('Brandt', '2', '01.11.2011');"
                                 "INSERT INTO t VALUES ('Fuchs', '10', '18.10.2026');"
                                 "INSERT INTO t VALUES ('Lehmann', '1', NULL);"));
        db.SetDatabaseFileName(file);
    }

    // For statements that give no rows. A plain string converts to an SqlStatement without values;
    // braces add the list for the ? markers. EABSError is not caught here, so that tests can check
    // it.
    void exec(const SqlStatement &statement)
    {
        query.SetSQL(statement);
        query.ExecSQL();
    }

    // For statements that give rows. Afterwards the cursor stands on the first row, or at Eof if
    // there is none.
    void open(const SqlStatement &statement)
    {
        query.SetSQL(statement);
        query.Open();
    }

    // Raw bytes show a write even where the rows stay the same, since SQLite also counts changes
    // in the file header. Close the connection before calling this, so that nothing is still
    // pending.
    QByteArray fileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Walks the whole result from First, so it can be called again for another column of the same
    // rows, but it leaves the query at Eof. NULL becomes "<NULL>" because AsString returns an
    // empty string for NULL as well as for empty text.
    QStringList column(const QString &name)
    {
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << (query.FieldByName(name).IsNull() ? QStringLiteral("<NULL>")
                                                        : query.FieldByName(name).AsString());
        return values;
    }

    // Members are destroyed in reverse order, so the folder must come first: query and db are gone
    // before QTemporaryDir deletes the file they had open. query is built from db and therefore
    // has to follow it.
    QTemporaryDir dir;
    QString file;
    ABSDatabase db {QStringLiteral("Namen")};
    ABSQuery query {db};
};

// SQLite's plain open call creates a missing file, so a mistyped path could pass for an empty
// database. The seam must refuse it and leave the folder as it was.
TEST_F(DatabaseTest, MissingFileIsAnErrorAndNothingIsCreated)
{
    const QString missing = dir.filePath(QStringLiteral("nothere.abs"));
    db.SetDatabaseFileName(missing);
    query.SetSQL(QStringLiteral("SELECT * FROM t"));
    try {
        // The error is expected here and not earlier: setting the name and the text lies outside
        // the try block, so neither of them may touch the file.
        query.Open();
        FAIL() << "opening a missing file succeeded";
    } catch (const EABSError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nothere.abs"))) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(db.Connected());

    db.SetDatabaseFileName(QString());
    // The text set before the first failed Open is still in place, so a new file name is enough to
    // try again.
    EXPECT_THROW(query.Open(), EABSError);
    db.SetDatabaseFileName(dir.path());   // a folder is no database file either
    EXPECT_THROW(query.Open(), EABSError);
}

// Uses ExecSQL where the test before uses Open, so a bad file is refused on both ways in.
TEST_F(DatabaseTest, FileThatIsNoDatabaseRaisesEngineText)
{
    const QString junk = dir.filePath(QStringLiteral("junk.abs"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes are more than SQLite's 100-byte header, and they do not begin with its signature,
    // so the content is judged as no database and not as an empty file, which SQLite would accept.
    f.write(QByteArray(4096, 'x'));
    f.close();
    db.SetDatabaseFileName(junk);
    try {
        exec(QStringLiteral("DELETE FROM t"));
        FAIL() << "no error for a file that is no database";
    } catch (const EABSError &e) {
        // SQLite words this error in English, so the German text has to come from the seam.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Die Datei ist keine Datenbank"))) << e.what();
    }
    QFile back(junk);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // The refused DELETE must leave the foreign file byte for byte as it was.
    EXPECT_EQ(back.readAll(), QByteArray(4096, 'x'));
}

TEST_F(DatabaseTest, EngineErrorsReachTheCaller)
{
    // Each error names the file and says what was wrong, whether SQLite or the seam refused it.
    const struct
    {
        SqlStatement statement;
        // Only a part of the message; the path before it is checked separately in the loop.
        QString text;
    } statements[] = {
        {QStringLiteral("SELECT * FROM Missing"), QStringLiteral("In der Datei fehlt die Tabelle „Missing“")},
        {QStringLiteral("SELECT Nope FROM t"), QStringLiteral("no such column: Nope")},
        {QStringLiteral("SELEC * FROM t"), QStringLiteral("syntax error")},
        {QStringLiteral("SELECT * FROM t WHERE Name='open"), QStringLiteral("unrecognized token")},
        {QStringLiteral("DELETE FROM t; DELETE FROM t"), QStringLiteral("only one statement")},
        {{QStringLiteral("DELETE FROM t WHERE Name=?; DROP TABLE t"), {QStringLiteral("x")}},
         QStringLiteral("only one statement")},
        // A marker without its value, or a value without its marker.
        {QStringLiteral("SELECT * FROM t WHERE Name=?"), QStringLiteral("1 value markers but 0 values")},
        {{QStringLiteral("SELECT * FROM t"), {QStringLiteral("x")}}, QStringLiteral("0 value markers but 1 values")},
        {QStringLiteral(";"), QStringLiteral("empty statement")},
    };
    // All cases go through Open, even those that would delete, so the refusal has to come before a
    // statement runs. One query object serves them all, which also shows that an error does not
    // spoil the next statement.
    for (const auto &c : statements) {
        query.SetSQL(c.statement);
        try {
            query.Open();
            ADD_FAILURE() << "no error for " << c.statement.sql.toStdString();
        } catch (const EABSError &e) {
            EXPECT_TRUE(e.message().startsWith(QDir::toNativeSeparators(file) + QStringLiteral(": "))) << e.what();
            EXPECT_TRUE(e.message().contains(c.text)) << e.what();
        }
        EXPECT_FALSE(query.Active());
    }
    // Still three rows: in "DELETE FROM t; DELETE FROM t" the first half is valid by itself, so
    // the seam has to find the second statement before it runs the first. The count would also
    // fail if the DROP TABLE had got through.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0), QStringLiteral("3"));
}

TEST_F(DatabaseTest, SelectFormsAndOrderOverCastAlias)
{
    // As text the order would be 1, 10, 2; cast to integers it is 1, 2, 10, which gives Lehmann,
    // Brandt, Fuchs. The closing semicolon is allowed and does not count as a second statement.
    open(QStringLiteral("SELECT Name, CAST(Platz as Integer) as PlatzNr\nFROM t\nORDER BY PlatzNr;"));
    // Field names are found in any case: the column is Name here, and PlatzNr is asked for as
    // PLATZNR below.
    EXPECT_EQ(column(QStringLiteral("name")), (QStringList {"Lehmann", "Brandt", "Fuchs"}));
    EXPECT_EQ(column(QStringLiteral("PLATZNR")), (QStringList {"1", "2", "10"}));
    // column has run to the end and the cursor rests on the last row, so without First the next
    // line would read 10 and not 1.
    query.First();
    EXPECT_EQ(query.FieldByName(QStringLiteral("PlatzNr")).AsInteger(), 1);

    open({QStringLiteral("SELECT * FROM t WHERE Name=?;"), {QStringLiteral("Fuchs")}});
    ASSERT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldNames(), (QStringList {"Name", "Platz", "Datum"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Datum")).AsString(), QStringLiteral("18.10.2026"));

    open(QStringLiteral("SELECT * FROM t WHERE Name='Brandt'"));
    EXPECT_EQ(query.RecordCount(), 1);
}

// A bound value is stored and compared as it is, whatever it holds; it never becomes SQL.
TEST_F(DatabaseTest, BoundValuesAreNeverSql)
{
    const QString values[] = {
        QStringLiteral("O'Brien"),
        QStringLiteral("back\\slash \\' \\\""),
        QStringLiteral("say \"hi\""),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("end"),
        QStringLiteral("x'); DROP TABLE t; --"),
        QStringLiteral("a\"); DELETE FROM t; --"),
        QStringLiteral(" FROM t WHERE 1=1 AND ORDER BY "),
        QStringLiteral("?1 :x @y $z ?"),
        QStringLiteral("Zeile 1\nZeile 2 äöü ß €"),
        QString(),
        // Characters that a UTF-16 binding would take for byte-order marks.
        QChar(0xFEFF) + QStringLiteral("Brandt"),
        QChar(0xFFFE) + QStringLiteral("Fuchs"),
    };
    // Only the text of this statement is used below; its value is a placeholder that each round
    // replaces.
    const SqlStatement byName(QStringLiteral("SELECT * FROM t WHERE Name=?"), {QString()});
    for (const QString &value : values) {
        exec(QStringLiteral("DELETE FROM t"));
        // Binds three kinds at once: the string under test, an invalid QVariant that must become
        // NULL, and the number 7, which the VARCHAR column turns into the text '7'.
        exec({QStringLiteral("INSERT INTO t (Name, Platz, Datum) VALUES (?, ?, ?);"), {value, QVariant(), 7}});
        // typeof is worked out by SQLite itself, so it tells whether a null QString was stored as
        // empty text or as NULL, which AsString could not show.
        open(QStringLiteral("SELECT Name, Platz, Datum, typeof(Name) AS Kind FROM t"));
        ASSERT_EQ(query.RecordCount(), 1) << value.toStdString();
        EXPECT_EQ(query.FieldByName(QStringLiteral("Name")).AsString(), value) << value.toStdString();
        EXPECT_EQ(query.FieldByName(QStringLiteral("Kind")).AsString(), QStringLiteral("text"));   // even when empty
        EXPECT_TRUE(query.FieldByName(QStringLiteral("Platz")).IsNull());
        EXPECT_EQ(query.FieldByName(QStringLiteral("Datum")).AsString(), QStringLiteral("7"));
        // The value also finds its row as a WHERE value.
        open({byName.sql, {value}});
        // In SQL nothing equals NULL, so the null QString finds its row only because it is bound
        // as empty text both when stored and when searched.
        EXPECT_EQ(query.RecordCount(), 1) << value.toStdString();
    }
    // The one entry is table t. Had a value run as SQL, t could be gone; the earlier count of one
    // row covers the DELETE in the same way.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT name FROM sqlite_master")).size(), 1u);

    // Half a surrogate pair at the end of one value and the other half at the start of the next
    // are each stored as a replacement character: none is lost, none joins the other value.
    exec(QStringLiteral("DELETE FROM t"));
    // 0xD83C and 0xDFC3 together would be the one character U+1F3C3. Converting both values as one
    // run of text would join them, so each must be converted by itself.
    exec({QStringLiteral("INSERT INTO t (Name, Platz) VALUES (?, ?)"),
          {QStringLiteral("a") + QChar(0xD83C), QChar(0xDFC3) + QStringLiteral("b")}});
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT Name, Platz FROM t")),
              (std::vector<QStringList> {{QStringLiteral("a") + QChar(0xFFFD), QChar(0xFFFD) + QStringLiteral("b")}}));
}

TEST_F(DatabaseTest, AddColumnIfMissingAddsItOnce)
{
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("Strecke"), QStringLiteral("VARCHAR(10)"));
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("Strecke"), QStringLiteral("VARCHAR(10)"));
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("name"), QStringLiteral("VARCHAR(45)"));   // any case
    // Read past the seam, so the count is what the file really holds: three original columns plus
    // one Strecke. The second call adds nothing, and "name" matches Name although the type given
    // is different.
    const auto info = querySqlite(file, QStringLiteral("SELECT name, type FROM pragma_table_info('t')"));
    ASSERT_EQ(info.size(), 4u);
    // ALTER TABLE appends new columns at the end, hence index 3.
    EXPECT_EQ(info[3], (QStringList {"Strecke", "VARCHAR(10)"}));
    try {
        db.AddColumnIfMissing(QStringLiteral("Missing"), QStringLiteral("c"), QStringLiteral("VARCHAR(5)"));
        ADD_FAILURE() << "no error for a missing table";
    } catch (const EABSError &e) {
        EXPECT_EQ(e.message(),
                  QDir::toNativeSeparators(file) + QStringLiteral(": In der Datei fehlt die Tabelle „Missing“"));
    }

    // Where the column is there, the file is not written at all.
    db.Close();
    // Taken after Close, and compared after another Close, so both snapshots show a file that this
    // connection has finished with.
    const QByteArray before = fileBytes();
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("Strecke"), QStringLiteral("VARCHAR(10)"));
    db.Close();
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(DatabaseTest, UpdateWithSubstrAndLength)
{
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("TagDD"), QStringLiteral("VARCHAR(2)"));
    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("JahrYY"), QStringLiteral("VARCHAR(2)"));
    // substr counts from 1. '01.11.2011' has length 10, so the year part starts at 9 and gives
    // '11'; the day part gives '01'. A NULL date makes both results NULL, not empty.
    exec(QStringLiteral("UPDATE t SET TagDD=substr(Datum, 1, 2), JahrYY=substr(Datum, LENGTH(Datum)-1, 2);"));
    open(QStringLiteral("SELECT * FROM t ORDER BY Name"));
    EXPECT_EQ(column(QStringLiteral("TagDD")), (QStringList {"01", "18", "<NULL>"}));
    EXPECT_EQ(column(QStringLiteral("JahrYY")), (QStringList {"11", "26", "<NULL>"}));
}

TEST_F(DatabaseTest, CursorAndFieldConversions)
{
    // One column for each storage class and edge: integer, real, NULL, a number with a decimal
    // comma, a blob, a large integer and empty text. Sorting by Name puts Brandt first, whose
    // Platz is '2'.
    open(QStringLiteral("SELECT Name, Platz, 3 AS I, 2.5 AS F, NULL AS N, '12,5' AS C, CAST('ä' AS BLOB) AS B, "
                        "-9007199254740993 AS L, '' AS E FROM t ORDER BY Name"));
    EXPECT_TRUE(query.Active());
    EXPECT_FALSE(query.IsEmpty());
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.FieldByName(QStringLiteral("i")).AsString(), QStringLiteral("3"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("I")).AsFloat(), 3.0);
    EXPECT_EQ(query.FieldByName(QStringLiteral("F")).AsString(), QStringLiteral("2.5"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("F")).AsFloat(), 2.5);
    EXPECT_EQ(query.FieldByName(QStringLiteral("C")).AsFloat(), 12.5);
    // NULL reads as an empty string and as 0 without an error, so callers that must tell it from a
    // real value have to ask IsNull.
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).AsString(), QString());
    EXPECT_EQ(query.FieldByName(QStringLiteral("N")).AsInteger(), 0);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Platz")).AsInteger(), 2);
    EXPECT_EQ(query.FieldByName(QStringLiteral("B")).AsString(), QStringLiteral("ä"));
    // This is -(2^53 + 1), which a double cannot hold; going through one would give
    // -9007199254740992.
    EXPECT_EQ(query.FieldByName(QStringLiteral("L")).AsString(), QStringLiteral("-9007199254740993"));
    EXPECT_FALSE(query.FieldByName(QStringLiteral("E")).IsNull());
    EXPECT_EQ(query.FieldByName(QStringLiteral("E")).AsString(), QString());
    // Text that is no number raises an error, while NULL gives 0: a wrong value is not quietly
    // turned into zero.
    EXPECT_THROW(query.FieldByName(QStringLiteral("Name")).AsInteger(), EABSError);
    EXPECT_THROW(query.FieldByName(QStringLiteral("Name")).AsFloat(), EABSError);
    EXPECT_THROW(query.FieldByName(QStringLiteral("Unknown")), EABSError);

    EXPECT_FALSE(query.Eof());
    query.Next();
    query.Next();
    EXPECT_FALSE(query.Eof());
    // RecNo counts from 0, so the third of three rows is 2. Eof becomes true only with a further
    // Next beyond that row, which is what lets a loop over Eof visit the last row.
    EXPECT_EQ(query.RecNo(), 2);
    query.Next();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Lehmann"));   // stays on the last
    query.First();
    EXPECT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Brandt"));

    open({QStringLiteral("SELECT * FROM t WHERE Name=?"), {QStringLiteral("nobody")}});
    EXPECT_TRUE(query.Active());
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_TRUE(query.Eof());
    // An empty result still knows its columns: a known name gives a NULL field, so it can be read
    // without asking IsEmpty first.
    EXPECT_TRUE(query.FieldByName(QStringLiteral("Name")).IsNull());
}

TEST_F(DatabaseTest, ClosingAndRepointingTheConnection)
{
    open(QStringLiteral("SELECT * FROM t"));
    EXPECT_TRUE(db.Connected());
    // Closing the connection also closes the queries on it: the query becomes inactive and its row
    // count drops to 0.
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.RecordCount(), 0);
    open(QStringLiteral("SELECT * FROM t"));   // connects again on the next statement
    EXPECT_EQ(query.RecordCount(), 3);

    const QString other = dir.filePath(QStringLiteral("other.abs"));
    // One row here against three in the first file, so the count at the end tells which file was
    // read.
    runSqlite(other, QStringLiteral("CREATE TABLE t (Name TEXT); INSERT INTO t VALUES ('x');"));
    db.SetDatabaseFileName(file);   // the same path keeps the connection and the rows
    EXPECT_TRUE(query.Active());
    // Another path disconnects at once, not at the next statement, so no old rows can be taken for
    // rows of the new file.
    db.SetDatabaseFileName(other);
    EXPECT_FALSE(db.Connected());
    EXPECT_FALSE(query.Active());
    open(QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(DatabaseTest, TransactionsCommitAndRollBack)
{
    // The connection has run no statement yet in this test, so StartTransaction must also work as
    // its first use.
    db.StartTransaction();
    exec(QStringLiteral("DELETE FROM t"));
    db.Rollback();
    // Counted from the file and not through db, which shows what was really kept: 3 after the
    // rollback, 2 after the commit, and still 2 after the close below.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0), QStringLiteral("3"));

    db.StartTransaction();
    EXPECT_TRUE(db.InTransaction());
    exec({QStringLiteral("DELETE FROM t WHERE Name=?"), {QStringLiteral("Fuchs")}});
    db.Commit();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0), QStringLiteral("2"));

    db.StartTransaction();
    exec(QStringLiteral("DELETE FROM t"));
    db.Close();   // closing rolls back what was not committed
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0), QStringLiteral("2"));
}

// Statements that only read or write rows stay prepared between runs; each run must still see
// the schema and file of that moment and the values written in its own text.
TEST_F(DatabaseTest, PreparedStatementsFollowSchemaChanges)
{
    // Reused unchanged for every run, so the text is identical and a kept statement can be picked
    // up again.
    const SqlStatement all(QStringLiteral("SELECT * FROM t WHERE Name=?"), {QStringLiteral("Brandt")});
    open(all);
    EXPECT_EQ(query.FieldNames(), (QStringList {"Name", "Platz", "Datum"}));

    db.AddColumnIfMissing(QStringLiteral("t"), QStringLiteral("Strecke"), QStringLiteral("VARCHAR(10)"));
    open(all);
    // SQLite prepares a statement anew when it is stepped after a schema change, so column names
    // taken before the first step could still be the old three.
    EXPECT_EQ(query.FieldNames(), (QStringList {"Name", "Platz", "Datum", "Strecke"}));
    EXPECT_TRUE(query.FieldByName(QStringLiteral("Strecke")).IsNull());

    // Another program changes the schema while the connection stays open.
    runSqlite(file, QStringLiteral("ALTER TABLE t ADD COLUMN Lauf TEXT; UPDATE t SET Lauf='10 km';"));
    open(all);
    EXPECT_EQ(query.FieldNames(), (QStringList {"Name", "Platz", "Datum", "Strecke", "Lauf"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Lauf")).AsString(), QStringLiteral("10 km"));

    runSqlite(file, QStringLiteral("DROP TABLE t"));
    query.SetSQL(all);
    try {
        query.Open();
        ADD_FAILURE() << "no error for a dropped table";
    } catch (const EABSError &e) {
        EXPECT_EQ(e.message(), QDir::toNativeSeparators(file) + QStringLiteral(": In der Datei fehlt die Tabelle „t“"));
    }
    // The table returns under the same name with other columns. Neither the error just raised nor
    // the former column list may stick to the kept statement.
    runSqlite(file, QStringLiteral("CREATE TABLE t (Name TEXT, Wert INTEGER); INSERT INTO t VALUES ('Brandt', 7);"));
    open(all);
    EXPECT_EQ(query.FieldNames(), (QStringList {"Name", "Wert"}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Wert")).AsInteger(), 7);
}

TEST_F(DatabaseTest, PreparedStatementsAfterErrorsRepointingAndManyForms)
{
    runSqlite(file, QStringLiteral("CREATE TABLE u (k TEXT PRIMARY KEY, v TEXT NOT NULL);"));
    // v is a QVariant and not a QString so that a test can pass an invalid one, which is bound as
    // NULL.
    const auto insert = [&](const QString &k, const QVariant &v) {
        exec({QStringLiteral("INSERT INTO u VALUES (?, ?)"), {k, v}});
    };
    // Joins key and value into one text such as "a=1" and takes the path, so the same check serves
    // both files.
    const auto rows = [&](const QString &path) {
        return querySqlite(path, QStringLiteral("SELECT k || '=' || v FROM u ORDER BY k"));
    };
    insert(QStringLiteral("a"), QStringLiteral("1"));
    // The same statement failing twice gives the engine's text both times and leaves nothing
    // bound or locked behind: the next run stores its own values, another program can write.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            insert(QStringLiteral("a"), QStringLiteral("2"));
            ADD_FAILURE() << "no error for a duplicate key";
        } catch (const EABSError &e) {
            EXPECT_EQ(e.message(), QDir::toNativeSeparators(file) + QStringLiteral(": UNIQUE constraint failed: u.k"));
        }
    }
    insert(QStringLiteral("b"), QStringLiteral("3"));
    // NULL breaks the NOT NULL rule of v. The next line uses the same key with a proper value,
    // which works only if the failed run stored nothing.
    EXPECT_THROW(insert(QStringLiteral("c"), QVariant()), EABSError);
    insert(QStringLiteral("c"), QStringLiteral("4"));
    runSqlite(file, QStringLiteral("INSERT INTO u VALUES ('d', '5')"));
    EXPECT_EQ(rows(file), (std::vector<QStringList> {{"a=1"}, {"b=3"}, {"c=4"}, {"d=5"}}));

    // Inside a transaction, and then against another file with the same table.
    db.StartTransaction();
    insert(QStringLiteral("e"), QStringLiteral("6"));
    db.Commit();
    const QString other = dir.filePath(QStringLiteral("other.abs"));
    runSqlite(other, QStringLiteral("CREATE TABLE u (k TEXT PRIMARY KEY, v TEXT NOT NULL);"));
    db.SetDatabaseFileName(other);
    // Key a is already taken in the first file, so this insert succeeds only if it reaches the new
    // one. A prepared statement belongs to its connection in SQLite and cannot be carried over.
    insert(QStringLiteral("a"), QStringLiteral("7"));
    EXPECT_EQ(rows(other), (std::vector<QStringList> {{"a=7"}}));
    // a, b, c and d from above plus e from the transaction; the insert into the other file adds
    // nothing here.
    EXPECT_EQ(rows(file).size(), 5u);

    // More statement forms than are kept at once, then the first ones again.
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 40; ++n) {
            // The number goes into the text and not into a bound value, so every n makes a
            // different statement. Column n then proves that the right one ran: a mix-up would
            // return another number. '7' matches the single row of the current file.
            open({QStringLiteral("SELECT k, %1 AS n FROM u WHERE v=?").arg(n), {QStringLiteral("7")}});
            ASSERT_EQ(query.RecordCount(), 1);
            EXPECT_EQ(query.FieldByName(QStringLiteral("n")).AsInteger(), n);
        }
}

// The timing program may hold the results file for a moment: reading waits while it writes,
// and writing waits while it writes or still reads.
TEST_F(DatabaseTest, WaitsForALockThatAnotherProgramHolds)
{
    const struct
    {
        // An exclusive lock shuts out readers and writers. An immediate one still lets others
        // read, so it is paired with a write only. The open SELECT keeps a read lock, which stops
        // a writer from finishing.
        const char *other;   // what the other program holds open
        bool write;          // our statement writes
    } cases[] = {
        {"BEGIN EXCLUSIVE; INSERT INTO t (Name) VALUES ('Timing');", true},
        {"BEGIN EXCLUSIVE; INSERT INTO t (Name) VALUES ('Timing');", false},
        {"BEGIN IMMEDIATE; INSERT INTO t (Name) VALUES ('Timing');", true},
        {"BEGIN; SELECT count(*) FROM t;", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.other) + (c.write ? " / write" : " / read"));
        // Counted afresh because the rows pile up from case to case: 3, 5, 6, 8 and finally 9.
        const int before = querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0).toInt();
        sqlite3 *other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, c.other, nullptr, nullptr, nullptr), SQLITE_OK);
        // The lock is released from a second thread because the main thread is held up inside our
        // own statement. Until join, only EXPECT checks may be used: an ASSERT would return from
        // the test and destroy a running std::thread, which ends the program.
        std::thread release([other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        const auto started = std::chrono::steady_clock::now();
        if (c.write) {
            EXPECT_NO_THROW(exec({QStringLiteral("INSERT INTO t (Name) VALUES (?)"), {QStringLiteral("Program")}}));
        } else {
            EXPECT_NO_THROW(open(QStringLiteral("SELECT * FROM t")));
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        // The thread uses other until its COMMIT is done, so it must be joined before that
        // connection is closed.
        release.join();
        sqlite3_close(other);
        // The lock is held for about 700 ms, but the clock starts a little after the thread does;
        // 500 leaves room for that and still rules out a statement that did not wait.
        EXPECT_GE(waited, std::chrono::milliseconds(500));
        // One row if the other program inserts and one if we do: 2 for an insert against our
        // write, 1 for the exclusive lock against our read, 1 for its SELECT against our write.
        const int added = (std::string(c.other).find("INSERT") != std::string::npos ? 1 : 0) + (c.write ? 1 : 0);
        EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT count(*) FROM t")).at(0).at(0).toInt(), before + added);
        if (!c.write) {
            EXPECT_EQ(query.RecordCount(), before + 1) << "read after the other program's rows were committed";
        }
        // Drops our connection and its rows, so that the next case connects anew and meets the
        // lock without anything left over.
        db.Close();
    }
}

}   // namespace
