// The certificate template: catalogue, flags, the editor's statements, and reading and writing
// real template files.

#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"
#include "store/TemplateStore.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using lbtest::querySqlite;
using lbtest::runSqlite;

namespace {

// Follows the template's elements from the built-in catalogue through flags and bound statements
// to loading and saving SQLite files. The catalogue supplies default rows, Load overwrites them
// with what the Textfields and Template tables hold, and Save writes them back with UPDATE
// statements, adding no rows. Two elements count as the same when all the fields compared here
// match, which the round trips rely on. The fixture makes a new template file for each test and
// looks into it past the store through querySqlite.
bool sameValues(const TemplateElement &a, const TemplateElement &b)
{
    return a.element == b.element && a.visible == b.visible && a.contents == b.contents && a.x == b.x && a.y == b.y
        && a.l == b.l && a.fontName == b.fontName && a.fontSize == b.fontSize && a.fkuz == b.fkuz
        && a.colour == b.colour && a.hint == b.hint;
}

// Rows are picked by constants such as ElDTFooterL, so the order of this list is part of the
// contract: a moved element would put values under the wrong name.
TEST(ElementCatalogue, ElevenElementsInOrder)
{
    const TemplateElements &c = ElementCatalogue();
    QStringList names;
    for (const TemplateElement &e : c)
        names << e.element;
    EXPECT_EQ(names,
              (QStringList {"DTUrkunde", "DTEvent", "DTSubEvent", "DSp0", "DSp1", "DSp2", "DSp3", "DMResults",
                            "DTFooterL", "DTFooterR", "BGFile"}));
    EXPECT_EQ(c[ElDTFooterL].contents, QStringLiteral("LG Lindenhain 1978 e.V."));
    // Four fixed places for F, K, U and Z, with a dot for each flag that is off; here only K is
    // set.
    EXPECT_EQ(c[ElDTFooterL].fkuz, QStringLiteral(".K.."));
    EXPECT_EQ(c[ElBGFile].contents, QStringLiteral("UrkundeGruen.jpg"));
    // The background element uses contents for its file name and leaves position, font size and
    // colour empty.
    EXPECT_TRUE(c[ElBGFile].x.isEmpty() && c[ElBGFile].fontSize.isEmpty() && c[ElBGFile].colour.isEmpty());
    EXPECT_EQ(c[ElDTUrkunde].hint, QStringLiteral("Text \"Urkunde\""));
}

// ContainsY finds the letter anywhere in either case, while EqualsY wants it to be the whole
// string. A Y with a blank before it therefore passes the first and fails the second.
TEST(TemplateFlags, ContainsEqualsAndFkuz)
{
    const struct
    {
        const char *flag;
        bool contains, equals;
    } flags[] = {{"Y", true, true},   {"y", true, true},  {"yes", true, false}, {" Y", true, false},
                 {"N", false, false}, {"", false, false}, {"J", false, false}};
    for (const auto &f : flags) {
        EXPECT_EQ(TemplateFlags::ContainsY(QString::fromLatin1(f.flag)), f.contains) << f.flag;
        EXPECT_EQ(TemplateFlags::EqualsY(QString::fromLatin1(f.flag)), f.equals) << f.flag;
    }
    // The arguments go in the order F, K, U, Z, so true, true, false, true gives FK.Z.
    EXPECT_EQ(TemplateFlags::MakeFkuz(true, true, false, true), QStringLiteral("FK.Z"));
    EXPECT_EQ(TemplateFlags::MakeFkuz(false, false, true, false), QStringLiteral("..U."));
    EXPECT_TRUE(TemplateFlags::FkuzHas(QStringLiteral("Z..."), QLatin1Char('Z')));   // anywhere in the string
    EXPECT_FALSE(TemplateFlags::FkuzHas(QStringLiteral("FK.Z"), QLatin1Char('U')));
}

TEST(TemplateStatements, ValuesAreBoundInTheOrderOfTheStatement)
{
    // Turns the bound variants into text so that a whole statement compares as one list.
    const auto texts = [](const SqlStatement &statement) {
        QStringList values;
        for (const QVariant &v : statement.values)
            values << v.toString();
        return values;
    };
    const SqlStatement first = TemplateStore::UpdateElementStatement(ElementCatalogue()[ElDTSubEvent]);
    EXPECT_EQ(first.sql,
              QStringLiteral("UPDATE Textfields SET Visible=?, Inhalt=?, PosX=?, PosY=?, Width=?, "
                             "FontName=?, FontSize=?, Fett=?, Kursiv=?, Unterstrichen=?, zentriert=?, "
                             "Farbe=? WHERE Element=?"));
    // The single fkuz string is spread over four columns, here Y, Y, N, Y. The element name comes
    // last because it belongs to the WHERE.
    EXPECT_EQ(texts(first),
              (QStringList {"Y", "[Lauf]", "0", "128", "210", "Arial", "36", "Y", "Y", "N", "Y", "0", "DTSubEvent"}));
    // The catalogue is handed out as const, so changes are made on a copy.
    TemplateElement e = ElementCatalogue()[ElDSp1];
    e.visible = false;
    e.contents = QStringLiteral("Say \"hi\" \\ o'k");
    e.fkuz = QStringLiteral("..U.");
    // Double quotes become single ones, but the backslash and the apostrophe stay as they are,
    // since a bound value needs no escaping. The flags ..U. give N, N, Y, N.
    EXPECT_EQ(
        texts(TemplateStore::UpdateElementStatement(e)),
        (QStringList {"N", "Say 'hi' \\ o'k", "0", "168", "210", "Arial", "22", "N", "N", "Y", "N", "0", "DSp1"}));
    EXPECT_EQ(TemplateStore::SelectElementStatement(QStringLiteral("DSp0")),
              SqlStatement(QStringLiteral("SELECT * FROM Textfields WHERE Element=?"), {QStringLiteral("DSp0")}));
    // There is no WHERE, so the name goes into every row of Template. The rule for double quotes
    // holds here too.
    EXPECT_EQ(TemplateStore::UpdateBackgroundStatement(QStringLiteral("Blau\"s.jpg")),
              SqlStatement(QStringLiteral("UPDATE Template SET BackgroundFile=?"), {QStringLiteral("Blau's.jpg")}));
}

class TemplateFileTest : public ::testing::Test
{
protected:
    // The file must be made before its path can be set on db; tests that use another file set the
    // path again.
    void SetUp() override
    {
        file = lbtest::makeTemplateFile(dir.path());
        db.SetDatabaseFileName(file);
    }
    // Returns the first row with this name as text in table order: 1 is Visible, 2 the contents, 3
    // PosX and 6 the font. The list is empty if there is no such row, so check that before using
    // at().
    QStringList textfield(const char *element)
    {
        const auto rows = querySqlite(
            file, QStringLiteral("SELECT * FROM Textfields WHERE Element='%1'").arg(QLatin1String(element)));
        return rows.empty() ? QStringList() : rows.front();
    }

    QTemporaryDir dir;
    QString file;
    ABSDatabase db {QStringLiteral("Urkunden")};
    ABSQuery query {db};
};

TEST_F(TemplateFileTest, ShippedTemplateLoadsAsTheCatalogue)
{
    TemplateElements rows = ElementCatalogue();
    // Contents are cleared first, so a match below proves that Load filled them from the file and
    // that they are not left over from the catalogue.
    for (TemplateElement &e : rows)
        e.contents.clear();
    ASSERT_TRUE(TemplateStore::Load(query, rows));
    for (int i = 0; i < ElementCount; ++i)
        EXPECT_TRUE(sameValues(rows[i], ElementCatalogue()[i])) << rows[i].element.toStdString();
}

TEST_F(TemplateFileTest, WrittenTemplateReadsBack)
{
    TemplateElements rows = ElementCatalogue();
    // Quotes, a backslash, an umlaut and SQL words in one value, to show that none of them
    // disturbs the statement.
    rows[ElDTUrkunde].contents = QStringLiteral("Ehren\"urkunde\" für [Vorname] AND FROM C:\\Bilder");
    rows[ElDTUrkunde].fkuz = QStringLiteral("..U.");
    rows[ElDTUrkunde].visible = false;
    rows[ElDTUrkunde].colour = QStringLiteral("255");
    rows[ElDSp0].contents.clear();   // emptied in the editor
    rows[ElDSp0].x = QStringLiteral("-5");
    rows[ElBGFile].contents = QStringLiteral("UrkundeBlau.jpg");
    TemplateStore::Save(query, rows);

    EXPECT_EQ(textfield("DTUrkunde"),
              (QStringList {"DTUrkunde", "N", "Ehren'urkunde' für [Vorname] AND FROM C:\\Bilder", "0", "60", "210",
                            "Arial", "96", "N", "N", "Y", "N", "255"}));
    // Emptied contents are stored as NULL and load as an empty string, so the comparison at the
    // end still holds for DSp0.
    EXPECT_EQ(textfield("DSp0").at(2), QStringLiteral("<NULL>"));
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT BackgroundFile FROM Template")).at(0).at(0),
              QStringLiteral("UrkundeBlau.jpg"));
    EXPECT_TRUE(textfield("BGFile").isEmpty());   // nothing inserted

    // Starting from catalogue values and a closed database makes Load fetch everything from the
    // file again.
    TemplateElements back = ElementCatalogue();
    db.Close();
    ASSERT_TRUE(TemplateStore::Load(query, back));
    // What loads equals what was saved except for the double quotes, which were turned into single
    // ones on writing.
    TemplateElements expected = rows;
    expected[ElDTUrkunde].contents.replace(QLatin1Char('"'), QLatin1Char('\''));
    for (int i = 0; i < ElementCount; ++i)
        EXPECT_TRUE(sameValues(back[i], expected[i])) << back[i].element.toStdString();
}

TEST_F(TemplateFileTest, MissingDuplicateUnknownAndBGFileRows)
{
    // Four irregular cases at once: DSp3 has no row, DSp1 has two, dsp2 differs from DSp2 only in
    // case, and BGFile has a row in Textfields although its name belongs in Template.
    runSqlite(
        file,
        QStringLiteral("DELETE FROM Textfields WHERE Element='DSp3';"
                       "INSERT INTO Textfields VALUES ('DSp1', 'yes', 'later', '1', '2', '3', 'Courier New', '9', "
                       "'yes', 'y', 'N', 'Yes', '42');"
                       "INSERT INTO Textfields VALUES ('dsp2', 'Y', 'other case', '0', '0', '0', 'Arial', '9', 'N', "
                       "'N', 'N', 'N', '0');"
                       "INSERT INTO Textfields VALUES ('BGFile', 'Y', 'old.jpg', '0', '0', '0', 'Arial', '9', 'N', "
                       "'N', 'N', 'N', '0');"));
    TemplateElements rows = ElementCatalogue();
    rows[ElDSp3].contents = QStringLiteral("kept from before");
    // A missing row is no failure: Load still answers true and leaves that element as the caller
    // had it.
    ASSERT_TRUE(TemplateStore::Load(query, rows));
    EXPECT_EQ(rows[ElDSp3].contents, QStringLiteral("kept from before"));
    EXPECT_EQ(rows[ElDSp1].contents, QStringLiteral("later"));   // the later of the two rows
    EXPECT_EQ(rows[ElDSp1].fkuz, QStringLiteral("FK.Z"));        // "yes", "y" and "Yes" count as set
    EXPECT_EQ(rows[ElDSp1].fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(rows[ElDSp2].contents, QStringLiteral("[Leistung]"));   // names compared with case

    rows[ElDSp1].contents = QStringLiteral("both");
    rows[ElBGFile].contents = QStringLiteral("neu.jpg");
    // Each UPDATE finds its rows by name. It changes both DSp1 rows and none for DSp3, and neither
    // case is an error.
    TemplateStore::Save(query, rows);
    EXPECT_TRUE(textfield("DSp3").isEmpty());
    // The flags were yes and Yes in the second row; saving writes them in the plain form Y.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT Inhalt, Fett, zentriert FROM Textfields WHERE Element='DSp1'")),
              (std::vector<QStringList> {{"both", "Y", "Y"}, {"both", "Y", "Y"}}));
    EXPECT_EQ(textfield("dsp2").at(2), QStringLiteral("other case"));
    // The BGFile row loaded into the background element and is updated like the others, its
    // contents being the background's name.
    EXPECT_EQ(textfield("BGFile"),
              (QStringList {"BGFile", "Y", "neu.jpg", "0", "0", "0", "Arial", "9", "N", "N", "N", "N", "0"}));
    // A cleared position becomes NULL as well, so the rule for empty values is not limited to
    // contents.
    rows[ElBGFile].x.clear();
    TemplateStore::Save(query, rows);
    EXPECT_EQ(textfield("BGFile").at(3), QStringLiteral("<NULL>"));
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT BackgroundFile FROM Template")).at(0).at(0),
              QStringLiteral("neu.jpg"));
}

TEST_F(TemplateFileTest, UnreadableTemplateLeavesRowsUntouched)
{
    // One template lacks the row in Template, the other the whole table. Load answers false to
    // both instead of letting an engine error through.
    const TemplateElements before = ElementCatalogue();
    const struct
    {
        const char *sql;
    } damage[] = {{"DELETE FROM Template;"}, {"DROP TABLE Template;"}};
    for (const auto &d : damage) {
        const QString broken = lbtest::makeTemplateFile(dir.path(), QStringLiteral("x.jpg"), QStringLiteral("b.abs"));
        runSqlite(broken, QString::fromLatin1(d.sql));
        db.SetDatabaseFileName(broken);
        TemplateElements rows = before;
        EXPECT_FALSE(TemplateStore::Load(query, rows)) << d.sql;
        // Only the background element is compared here, the one whose contents belong to Template.
        EXPECT_TRUE(sameValues(rows[ElBGFile], before[ElBGFile]));
        // The next pass makes a file of the same name, so the connection has to let go of this one
        // before it is removed.
        db.Close();
        QFile::remove(broken);
    }
    // A missing file also gives false, unlike OpenForOutput for the results, which throws.
    db.SetDatabaseFileName(dir.filePath(QStringLiteral("missing.abs")));
    TemplateElements rows = before;
    EXPECT_FALSE(TemplateStore::Load(query, rows));
}

TEST_F(TemplateFileTest, EngineErrorStopsTheSaveAtThatStatement)
{
    // The trigger refuses one element in the middle, with DSp0 before it and DSp2 after it. ABORT
    // undoes only the failing statement, and Save does not roll back the earlier ones, so a failed
    // save can leave the template partly written.
    runSqlite(file,
              QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Textfields WHEN old.Element='DSp1' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    TemplateElements rows = ElementCatalogue();
    // One new font for all elements lets the font column tell written rows from unwritten ones,
    // which still say Arial.
    for (TemplateElement &e : rows)
        e.fontName = QStringLiteral("Courier New");
    EXPECT_THROW(TemplateStore::Save(query, rows), EABSError);
    EXPECT_EQ(textfield("DSp0").at(6), QStringLiteral("Courier New"));   // written before the error
    EXPECT_EQ(textfield("DSp1").at(6), QStringLiteral("Arial"));
    EXPECT_EQ(textfield("DSp2").at(6), QStringLiteral("Arial"));   // not reached
}

}   // namespace
