// Hostile files given to the built executable's --import: each class of input that could
// crash the program or exhaust its memory (deep nesting, a shared string in every cell,
// entities that multiply text, repeated rows, a member that unpacks to more than a gigabyte,
// special files, row numbers at the end of the integer range) ends with exit code 1, a German
// reason and the results file as it was. Besides: the CSV reader reads a file piece by piece
// exactly as it reads the whole text.

#include "store/CsvReader.h"
#include "store/ImportTextDecoder.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SqliteFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <quazip.h>
#include <quazipfile.h>
#include <sys/stat.h>

using lbtest::readFile;
using lbtest::runProgram;

namespace {

const QByteArray ContentTypes = "<?xml version=\"1.0\"?><Types/>";
const QByteArray Workbook = "<workbook><sheets><sheet name=\"T\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray Relations = "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                             "Target=\"worksheets/sheet1.xml\"/></Relationships>";
const QByteArray Header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
                          "<c r=\"B1\" t=\"inlineStr\"><is><t>Zeit</t></is></c></row>";

QByteArray sheet(const QByteArray &rows)
{
    return "<worksheet><sheetData>" + Header + rows + "</sheetData></worksheet>";
}

// A member written piece by piece, so that a gigabyte never sits in the test's memory.
struct Member
{
    QString name;
    std::function<void(QIODevice &)> write;
};

Member fixed(const QString &name, const QByteArray &bytes)
{
    return {name, [bytes](QIODevice &out) { out.write(bytes); }};
}

void writeZip(const QString &path, const std::vector<Member> &members)
{
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    for (const Member &member : members) {
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(member.name), nullptr, 0, Z_DEFLATED, 1));
        member.write(file);
        file.close();
    }
    zip.close();
}

void writeWorkbook(const QString &path, const Member &sheetMember, const QByteArray &sharedStrings = QByteArray())
{
    std::vector<Member> members = {fixed(QStringLiteral("[Content_Types].xml"), ContentTypes),
                                   fixed(QStringLiteral("xl/workbook.xml"), Workbook),
                                   fixed(QStringLiteral("xl/_rels/workbook.xml.rels"), Relations), sheetMember};
    if (!sharedStrings.isEmpty())
        members.push_back(fixed(QStringLiteral("xl/sharedStrings.xml"), sharedStrings));
    writeZip(path, members);
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray bytes;
    bytes.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

class ImportHostileTest : public ::testing::Test
{
protected:
    void SetUp() override { results = lbtest::makeResultsFile(dir.path(), {}); }

    // Runs the import of file and checks what every refused file must give.
    void expectRefused(const QString &file, const QString &reason)
    {
        const QByteArray before = readFile(results);
        const lbtest::ProgramRun run =
            runProgram({QStringLiteral("--import"), file, QStringLiteral("--results"), results});
        EXPECT_EQ(run.exitCode, 1) << file.toStdString() << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("Nichts wurde importiert."))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("bad_alloc")));
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(readFile(results), before);
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString results;
};

TEST_F(ImportHostileTest, NestingDeeperThanTheLimitIsRefusedWithoutRecursion)
{
    // A cell whose rich text nests 100,000 elements: the reader once recursed for each.
    const QByteArray nested = repeated("<x>", 100000) + "Adler" + repeated("</x>", 100000);
    writeWorkbook(path("tief.xlsx"),
                  fixed(QStringLiteral("xl/worksheets/sheet1.xml"),
                        sheet("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + nested + "</t></is></c></row>")));
    expectRefused(path("tief.xlsx"), QStringLiteral("mehr als 256 Ebenen tief verschachtelt"));

    // The same in an OpenDocument paragraph.
    const QByteArray content = "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
                               "<office:body><office:spreadsheet><table:table><table:table-row><table:table-cell>"
                               "<text:p>"
        + repeated("<text:span>", 100000) + "Adler" + repeated("</text:span>", 100000)
        + "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
          "</office:document-content>";
    writeZip(path("tief.ods"),
             {fixed(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"),
              fixed(QStringLiteral("content.xml"), content)});
    expectRefused(path("tief.ods"), QStringLiteral("mehr als 256 Ebenen tief verschachtelt"));
}

TEST_F(ImportHostileTest, TextThatFewBytesStandForIsCountedOverTheWholeFile)
{
    // One shared string of 100,000 characters in 3,000 cells.
    const QByteArray shared = "<sst><si><t>" + QByteArray(100000, 'a') + "</t></si></sst>";
    QByteArray rows;
    for (int r = 2; r < 3002; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\" t=\"s\"><v>0</v></c></row>";
    writeWorkbook(path("geteilt.xlsx"), fixed(QStringLiteral("xl/worksheets/sheet1.xml"), sheet(rows)), shared);
    expectRefused(path("geteilt.xlsx"), QStringLiteral("Zeichen Text ergeben"));

    // An entity of 4,000 characters, 1,000 times in one cell: each expansion stays under the
    // reader's own limit, the text they make does not.
    const QByteArray entities = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e \"" + QByteArray(4000, 'b')
        + "\">]>"
        + sheet("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" + repeated("&e;", 1000) + "</t></is></c></row>");
    writeWorkbook(path("entitaet.xlsx"), fixed(QStringLiteral("xl/worksheets/sheet1.xml"), entities));
    expectRefused(path("entitaet.xlsx"), QStringLiteral("in einer Zeile mehr als 1.000.000 Zeichen"));

    // 2,100,000 empty shared strings.
    const QByteArray many = "<sst>" + repeated("<si/>", 2100000) + "</sst>";
    writeWorkbook(path("leer.xlsx"), fixed(QStringLiteral("xl/worksheets/sheet1.xml"), sheet(QByteArray())), many);
    expectRefused(path("leer.xlsx"), QStringLiteral("mehr als 2.000.000 gemeinsam genutzte Texte"));
}

TEST_F(ImportHostileTest, RepeatedRowsAndUnpackedBytesCountAgainstTheirLimits)
{
    // Eleven rows repeated 100,000 times each: 1,100,000 rows from a few hundred bytes.
    const QByteArray row = "<table:table-row table:number-rows-repeated=\"100000\"><table:table-cell "
                           "office:value-type=\"string\"><text:p>Adler</text:p></table:table-cell>"
                           "<table:table-cell><text:p>0:30:00</text:p></table:table-cell></table:table-row>";
    const QByteArray content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>Name</text:p></table:table-cell>"
        "<table:table-cell><text:p>Zeit</text:p></table:table-cell></table:table-row>"
        + repeated(row, 11) + "</table:table></office:spreadsheet></office:body></office:document-content>";
    writeZip(path("wiederholt.ods"),
             {fixed(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"),
              fixed(QStringLiteral("content.xml"), content)});
    expectRefused(path("wiederholt.ods"), QStringLiteral("würde mehr als 1.000.000 Zeilen ergeben"));

    // A worksheet that unpacks to more than a gigabyte of blanks.
    writeWorkbook(path("gross.xlsx"), {QStringLiteral("xl/worksheets/sheet1.xml"), [](QIODevice &out) {
                                           out.write("<worksheet><sheetData>");
                                           const QByteArray blanks(1 << 20, ' ');
                                           for (int i = 0; i < 1025; ++i)
                                               out.write(blanks);
                                           out.write("</sheetData></worksheet>");
                                       }});
    ASSERT_LT(QFile(path("gross.xlsx")).size(), 10 << 20);
    expectRefused(path("gross.xlsx"), QStringLiteral("würde entpackt mehr als 1.024 MB ergeben"));
}

TEST_F(ImportHostileTest, SpecialFilesAreNotRead)
{
    const QByteArray fifo = QFile::encodeName(path("rohr.csv"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (const QString &file : {QStringLiteral("/dev/zero"), path("rohr.csv"), QStringLiteral("/proc/self/status")})
        expectRefused(file, QStringLiteral("wird nicht gelesen"));
}

TEST_F(ImportHostileTest, RowNumbersAreCheckedBeforeTheyAreCounted)
{
    // The last row number an int holds, then a row without one.
    writeWorkbook(path("ende.xlsx"),
                  fixed(QStringLiteral("xl/worksheets/sheet1.xml"),
                        sheet("<row r=\"2147483647\"><c r=\"A2147483647\" t=\"inlineStr\"><is><t>Adler</t></is></c>"
                              "</row><row><c t=\"inlineStr\"><is><t>Biber</t></is></c></row>")));
    expectRefused(path("ende.xlsx"), QStringLiteral("hat Zeilennummern über 2.147.483.647"));

    // A row inside a row is no worksheet, not rows of "Zeile 0".
    writeWorkbook(path("verschachtelt.xlsx"),
                  fixed(QStringLiteral("xl/worksheets/sheet1.xml"),
                        sheet("<row r=\"2\"><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Adler</t></is></c></row>"
                              "<c r=\"A2\" t=\"inlineStr\"><is><t>Biber</t></is></c></row>")));
    expectRefused(path("verschachtelt.xlsx"), QStringLiteral("eine Zeile steht in einer anderen"));

    // A CSV line that never ends within a row's worth of text.
    lbtest::writeFile(path("lang.csv"), "Name;Zeit\n" + QByteArray(1100000, 'x'));
    expectRefused(path("lang.csv"), QStringLiteral("mehr als 1.000.000 Zeichen"));
}

TEST(CsvPieces, AFileReadPieceByPieceGivesTheRecordsOfTheWholeText)
{
    // Records of every kind across the piece boundaries (a megabyte each): quoted fields with
    // CR LF, doubled quotes and delimiters inside, CR LF line ends, empty lines.
    QByteArray bytes = "Name;Verein;Zeit\r\n";
    for (int i = 0; bytes.size() < 3 * ImportTextPieces::PieceSize + 5000; ++i) {
        bytes += "\"Adler " + QByteArray::number(i)
            + "\r\nzweite\";\"LG \"\"Nord\"\"; Süd\";0:" + QByteArray::number(i % 60) + "\r\n";
        if (i % 7 == 0)
            bytes += "\r\n";
        if (i % 11 == 0)
            bytes += "Biber;Ühlingen " + QByteArray(i % 13, 'z') + ";\"\"\r\n";
    }
    bytes += "\"offen;bis zum Ende\r\nDachs;X;1";   // a quote never closed: the rest reads plainly
    const ImportTable read = CsvReader::Read(bytes);
    ASSERT_TRUE(read.Ok()) << read.error.toStdString();
    const std::vector<ImportRecord> whole = CsvReader::Parse(ImportTextDecoder::Decode(bytes).text, u';');
    ASSERT_EQ(read.records.size(), whole.size());
    for (size_t r = 0; r < whole.size(); ++r) {
        ASSERT_EQ(read.records[r].line, whole[r].line) << r;
        ASSERT_EQ(read.records[r].cells, whole[r].cells) << r;
    }
    EXPECT_EQ(read.encoding, ImportEncoding::Utf8);

    // A U+FEFF right at the start of the second piece is text, not a byte-order mark.
    QByteArray mark = "Name;Zeit\n";
    while (mark.size() + 101 < ImportTextPieces::PieceSize)
        mark += QByteArray(99, 'a') + ";\n";
    mark += QByteArray(int(ImportTextPieces::PieceSize - mark.size() - 1), 'b') + '\n';
    mark += "\xEF\xBB\xBF"
            "Adler;1\n";
    const ImportTable marked = CsvReader::Read(mark);
    ASSERT_FALSE(marked.records.empty());
    EXPECT_EQ(marked.records.back().cells,
              (QStringList {QChar(0xFEFF) + QStringLiteral("Adler"), QStringLiteral("1")}));
}

}   // namespace
