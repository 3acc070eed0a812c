// Values through every path that writes them into a file: the import's writer, a cell of the
// results window, the template editor's save and the job intake. One table of values that SQL
// text built from them would have broken (quotes, backslashes, control characters, SQL words,
// a text of 10,000 characters); each path stores each value as its rule says, reads it back
// the same, and leaves the file's tables as they were.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/JobIntake.h"
#include "store/AbsDatabase.h"
#include "store/ResultsStore.h"
#include "store/ResultsTable.h"
#include "store/ResultsTableModel.h"
#include "store/ResultsWriter.h"
#include "store/SqlRunner.h"
#include "store/TemplateStore.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using lbtest::querySqlite;

namespace {

struct Value
{
    const char *name;
    QString text;
};

QString controlCharacters()
{
    QString text = QStringLiteral("<");
    for (char16_t c = 1; c < 0x20; ++c)
        text += QChar(c);
    return text + QChar(0x7F) + QStringLiteral(">");
}

QString longText()
{
    const QString piece =
        QStringLiteral("Grün-Weiß \"Sprint\" O'Brien C:\\Läufe\\ '); DROP TABLE RaceRecords; --\t\r\n");
    QString text;
    while (text.size() < 10000)
        text += piece;
    text.truncate(10000);
    return text;
}

const std::vector<Value> &values()
{
    static const std::vector<Value> table = {
        {"plain", QStringLiteral("Jürgen Groß")},
        {"empty", QString()},
        {"quotes", QStringLiteral("O'Brien \"der Schnelle\" '' \"\" \\' \\\"")},
        {"backslashes", QStringLiteral("C:\\Bilder\\ \\\\ \\0 \\n end\\")},
        {"control characters", controlCharacters()},
        {"line breaks", QStringLiteral("Zeile 1\r\nZeile 2\n\tZeile 3\r")},
        {"statement", QStringLiteral("x'); DROP TABLE RaceRecords; --")},
        {"condition", QStringLiteral("\" OR 1=1 OR Name=\"")},
        {"clause words", QStringLiteral(" FROM Textfields WHERE a=1 AND b=2 ORDER BY c; /* */ -- ")},
        {"markers and NULL", QStringLiteral("?1 ? :x @y $z NULL")},
        {"byte-order mark first", QChar(0xFEFF) + QStringLiteral("Brandt \U0001F3C3")},
        {"two byte-order marks first", QString(2, QChar(0xFEFF)) + QStringLiteral("Herbstlauf")},
        {"10,000 characters", longText()},
    };
    return table;
}

// A value as a JSON string: quote, backslash and control characters escaped, the rest as UTF-8.
QByteArray jsonValue(const QString &text)
{
    QByteArray out = "\"";
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\')
            out += '\\' + QByteArray(1, char(c));
        else if (c < 0x20)
            out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            out += char(c);
    }
    return out + '"';
}

const char *const ResultColumns = "RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, "
                                  "Platz, AKPlatz, Wettkampf, Ort, Datum";

// The fifteen columns of every row as another program reads them, in the order written.
std::vector<QStringList> storedRows(const QString &file)
{
    return querySqlite(file, QStringLiteral("SELECT %1 FROM RaceRecords ORDER BY rowid").arg(ResultColumns));
}

// The file still holds exactly its own tables.
void expectTables(const QString &file, const QStringList &tables)
{
    std::vector<QStringList> expected;
    for (const QString &table : tables)
        expected.push_back({table});
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")),
              expected);
}

class StoredValues : public ::testing::Test
{
protected:
    lbtest::MessageRecorder messages;
    QTemporaryDir dir;
};

// The import keeps every character but NUL, an empty value as empty text.
TEST_F(StoredValues, ImportKeepsEveryValue)
{
    const QString results = lbtest::makeResultsFile(dir.path(), {});
    std::vector<RaceRecords::RowValues> rows;
    for (const Value &v : values()) {
        RaceRecords::RowValues row;
        row.fill(v.text);
        row[0] = QStringLiteral("R1");
        rows.push_back(row);
    }
    ASSERT_EQ(ResultsWriter::Write(results, rows, true), QString());

    const auto stored = storedRows(results);
    ASSERT_EQ(stored.size(), values().size());
    for (size_t r = 0; r < stored.size(); ++r) {
        SCOPED_TRACE(values()[r].name);
        for (int c = 1; c < RaceRecords::InsertColumnCount; ++c)
            EXPECT_EQ(stored[r][c], values()[r].text) << "column " << c;
    }
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT count(*) FROM RaceRecords WHERE typeof(Name) <> 'text'"))
                  .at(0)
                  .at(0),
              QStringLiteral("0"));
    expectTables(results, {QStringLiteral("RaceRecords")});

    // The program reads them back as written.
    ABSDatabase database(QStringLiteral("Namen"));
    ABSQuery query(database);
    database.SetDatabaseFileName(results);
    query.SetSQL(QStringLiteral("SELECT Name, Datum FROM RaceRecords ORDER BY rowid"));
    query.Open();
    for (const Value &v : values()) {
        EXPECT_EQ(query.FieldByName(QStringLiteral("Name")).AsString(), v.text) << v.name;
        EXPECT_EQ(query.FieldByName(QStringLiteral("Datum")).AsString(), v.text) << v.name;
        query.Next();
    }
}

// A cell of the results window stores the value as typed, less blanks before and after it; a
// row that holds such values is still found for the next change and for deleting.
TEST_F(StoredValues, ResultsWindowStoresTheValueAsTyped)
{
    const QString results =
        lbtest::makeResultsFile(dir.path(), {lbtest::herbstlaufRow("R1", "7", "Jonas", "Brandt", "10 km", "M35", "1")});
    ResultsTableModel model;
    QObject::connect(&model, &ResultsTableModel::ProblemMet, [](ResultsTableModel::Severity, const QString &text) {
        lb::showError(QStringLiteral("Ergebnisse"), text);
    });
    model.Load(results);
    ASSERT_EQ(model.RecordCount(), 1);
    for (const Value &v : values()) {
        SCOPED_TRACE(v.name);
        const QString typed = v.text.trimmed();
        ASSERT_TRUE(model.setData(model.index(0, ResultsTable::Name), v.text));
        ASSERT_TRUE(model.setData(model.index(0, ResultsTable::Verein), v.text));
        EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT Name, Verein, AthleteID FROM RaceRecords")),
                  (std::vector<QStringList> {{typed, typed, QStringLiteral("7")}}));   // the other cells stay
        // Read again, the window shows what was stored.
        model.Load(results);
        EXPECT_EQ(model.Value(0, ResultsTable::Name), typed);
        EXPECT_EQ(model.Value(0, ResultsTable::Verein), typed);
    }
    EXPECT_EQ(messages.texts(), QStringList());
    expectTables(results, {QStringLiteral("RaceRecords")});
    EXPECT_TRUE(model.DeleteRows({0}));
    EXPECT_EQ(ResultsTable::Count(results), 0);
    EXPECT_EQ(messages.texts(), QStringList());
}

// The editor's save stores an empty value as NULL and a double quote as a single quote; every
// other character stays, and opening the template again shows what was saved.
TEST_F(StoredValues, EditorSaveStoresTheEditorsValues)
{
    const QString templateFile = lbtest::makeTemplateFile(dir.path());
    ABSDatabase database(QStringLiteral("Urkunden"));
    ABSQuery query(database);
    database.SetDatabaseFileName(templateFile);
    for (const Value &v : values()) {
        SCOPED_TRACE(v.name);
        TemplateElements rows = ElementCatalogue();
        TemplateElement &e = rows[ElDSp0];
        e.contents = e.x = e.fontName = e.colour = v.text;
        rows[ElBGFile].contents = v.text;
        TemplateStore::Save(query, rows);

        QString expected = v.text;
        expected.replace(QLatin1Char('"'), QLatin1Char('\''));
        const QString stored = v.text.isEmpty() ? QStringLiteral("<NULL>") : expected;
        EXPECT_EQ(
            querySqlite(templateFile,
                        QStringLiteral("SELECT Inhalt, PosX, FontName, Farbe FROM Textfields WHERE Element='DSp0'")),
            (std::vector<QStringList> {{stored, stored, stored, stored}}));
        EXPECT_EQ(querySqlite(templateFile, QStringLiteral("SELECT BackgroundFile FROM Template")),
                  (std::vector<QStringList> {{stored}}));

        TemplateElements back = ElementCatalogue();
        ASSERT_TRUE(TemplateStore::Load(query, back));
        EXPECT_EQ(back[ElDSp0].contents, expected);
        EXPECT_EQ(back[ElDSp0].x, expected);
        EXPECT_EQ(back[ElDSp0].colour, expected);
        EXPECT_EQ(back[ElBGFile].contents, expected);
        EXPECT_EQ(back[ElDSp1].contents, ElementCatalogue()[ElDSp1].contents);   // the others stay
    }
    expectTables(templateFile, {QStringLiteral("Template"), QStringLiteral("Textfields")});
    EXPECT_EQ(querySqlite(templateFile, QStringLiteral("SELECT count(*) FROM Textfields")).at(0).at(0),
              QString::number(ElementCount - 1));
}

// A job's rows: backslashes and NUL characters dropped, a double quote becomes a single quote,
// an empty value is empty text; the job arrives in datagrams of at most 8091 bytes.
TEST_F(StoredValues, IntakeAppliesItsCharacterRule)
{
    const QString templateFile = lbtest::makeTemplateFile(dir.path());
    const QString results =
        lbtest::makeResultsFile(dir.path(), {lbtest::herbstlaufRow("R9", "9", "Otto", "Alt", "5 km", "M50", "1")});
    static const char *const keys[] = {"RID", "AID",   "NNAME", "FNAME", "TEAM", "RACE", "WBTITLE", "DISTANCE",
                                       "AK",  "VALUE", "PL",    "AKPL",  "WB",   "ORT",  "DATE"};
    QByteArray job = R"({"JIDS":"LBB1A62693C","DBNAMES":{"CLEAR":"ALL","ADD":[)";
    for (const Value &v : values()) {
        job += '{';
        for (const char *key : keys)
            job += '"' + QByteArray(key) + "\":" + jsonValue(v.text) + ',';
        job.chop(1);
        job += "},";
    }
    job.chop(1);
    job += R"(]},"SDIJ":"LBB1A62693C"})";

    DataCore core;
    CommandGate gate;
    JobIntake intake(
        core, gate, [&] { return templateFile; }, [&] { return results; }, [](OutputKind) {});
    intake.SetDisplay(lbtest::seamDisplay);
    for (qsizetype at = 0; at < job.size(); at += JobIntake::PieceSize) {
        DatagramBuffer piece {};
        const QByteArray part = job.mid(at, JobIntake::PieceSize);
        std::copy(part.begin(), part.end(), piece.begin());
        intake.UDPJsonReceive(QStringLiteral("127.0.0.1"), 44002, piece, int(part.size()));
    }
    EXPECT_EQ(messages.texts(), QStringList());

    const auto stored = storedRows(results);
    ASSERT_EQ(stored.size(), values().size());
    for (size_t r = 0; r < stored.size(); ++r) {
        SCOPED_TRACE(values()[r].name);
        const QString expected = SqlRunner::StripForSql(values()[r].text);
        for (int c = 0; c < RaceRecords::InsertColumnCount; ++c)
            EXPECT_EQ(stored[r][c], expected) << "column " << c;
    }
    EXPECT_EQ(querySqlite(results, QStringLiteral("SELECT count(*) FROM RaceRecords WHERE Ort IS NULL")).at(0).at(0),
              QStringLiteral("0"));
    expectTables(results, {QStringLiteral("RaceRecords")});
}

}   // namespace
