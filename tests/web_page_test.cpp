// The pieces of the results page: character conversion, Windows-1252 bytes, reading the
// template page, its markers, the lines built from values, and the certificate file names.

#include "certificate/PdfFileNames.h"
#include "certificate/WebExport.h"
#include "certificate/WebPage.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(WebConvertStr, ConvertsExactlyTheCodesOfItsTableOverAll256Codes)
{
    QSet<int> expected = {38, 128, 131, 134, 135, 138, 140, 149, 153, 154, 156, 159, 183, 186, 187};
    for (auto [from, to] : {std::pair {161, 167}, {169, 171}, {174, 176}, {191, 214}, {216, 246}, {248, 255}})
        for (int code = from; code <= to; ++code)
            expected.insert(code);
    ASSERT_EQ(expected.size(), 91);

    for (int code = 0; code < 256; ++code) {
        const QString character = WebPage::DecodeWindows1252(QByteArray(1, char(code)));
        ASSERT_EQ(character.size(), 1);
        QString want = character;
        if (code == 128)
            want = QStringLiteral("&#8364;");
        else if (expected.contains(code))
            want = QStringLiteral("&#%1;").arg(code);
        EXPECT_EQ(WebExport::WebConvertStr(character), want) << "code " << code;
    }
}

TEST(WebConvertStr, RunsInOnePassAndLeavesMarkupAlone)
{
    EXPECT_EQ(WebExport::WebConvertStr(u("Müller & Söhne")), u("M&#252;ller &#38; S&#246;hne"));
    EXPECT_EQ(WebExport::WebConvertStr(u("&nbsp; &#228;")), u("&#38;nbsp; &#38;#228;"));
    EXPECT_EQ(WebExport::WebConvertStr(u("<a href=\"x\">'€'</a>")), u("<a href=\"x\">'&#8364;'</a>"));
    EXPECT_EQ(WebExport::WebConvertStr(u("Łódź × ÷")), u("Ł&#243;dź × ÷"));   // Ł, ź: no code in the table
}

TEST(Windows1252, EveryByteReadsAndWritesBackUnchangedAndOtherCharactersBecomeReferences)
{
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    EXPECT_EQ(WebPage::EncodeWindows1252(WebPage::DecodeWindows1252(all)), all);

    EXPECT_EQ(WebPage::DecodeWindows1252("\x80\x8a\x9f\xe4"), u("€ŠŸä"));
    EXPECT_EQ(WebPage::EncodeWindows1252(u("€ł😀ä")), QByteArray("\x80&#322;&#128512;\xe4"));
    EXPECT_EQ(WebPage::EncodePage({u("a"), QString(), u("ö")}), QByteArray("a\r\n\r\n\xf6\r\n"));
}

TEST(TemplatePage, SplitsAtCrLfOrCrLfAndStopsAtAZeroByte)
{
    const struct
    {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},   // a final line break adds no line
        {"a\r\n\r\n", {"a", ""}},
        {"\r\r\n\n", {"", "", ""}},
        {QByteArray("a\nb\0c\nd", 7), {"a", "b"}},
        {"", {}},
        {"\xe4\x80", {u("ä€")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WebPage::SplitLines(c.bytes), c.lines) << c.bytes.toHex().constData();
}

TEST(TemplatePage, NamesTheFirstMissingMarker)
{
    const QString title = u("<h1>[Ehrenblatt]</h1>"), race = u("<!--[BlockRepeat]-->"),
                  athlete = u("<!--[LineRepeat]-->"), end = u("<!--[/LineRepeat]-->");
    const struct
    {
        QStringList lines;
        const char *missing;
    } cases[] = {
        {{u("kopf"), title, race, athlete, u("[Pos]"), end}, nullptr},
        {{title, race, athlete}, nullptr},    // no end marker: no error
        {{title, race + athlete}, nullptr},   // athlete marker on the race line
        {{u("kopf"), race, athlete, end}, "[Ehrenblatt]"},
        {{race, title, athlete, end}, "<!--[BlockRepeat]-->"},   // race marker before the title
        {{title + race, athlete}, "<!--[BlockRepeat]-->"},       // ... or on the title line
        {{title, race, u("[Pos]"), end}, "<!--[LineRepeat]-->"},
        {{title, athlete, race, end}, "<!--[LineRepeat]-->"},   // athlete marker before the race
        {{u("[ehrenblatt]"), race, athlete}, "[Ehrenblatt]"},   // letter case counts
        {{}, "[Ehrenblatt]"},
    };
    for (const auto &c : cases) {
        const QString message = WebPage::MissingMarker(c.lines);
        if (!c.missing)
            EXPECT_TRUE(message.isEmpty()) << c.lines.join('|').toStdString() << ": " << message.toStdString();
        else
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.missing)) && message.contains(u("fehlt")))
                << c.lines.join('|').toStdString() << ": " << message.toStdString();
    }
}

TEST(PageLine, ValuesAreTextWhileTheTemplateAndTheLinkStayMarkup)
{
    WebPage::PageLine line(u("<td class=\"v\">[Verein]</td><td>[Urkunde]</td><td>[Name]</td>"));
    line.ReplacePlaceholder(u("Verein"), u("<script>\"O'Hara\" & Co</script>"));
    line.ReplacePlaceholder(u("Urkunde"), WebPage::PageBuilder::CertificateLink(u("R1A1.pdf")), true);
    line.ReplacePlaceholder(u("Name"), u("Zoë"));
    EXPECT_EQ(line.Converted(),
              u("<td class=\"v\">&#60;script&#62;&#34;O&#39;Hara&#34; &#38; Co&#60;/script&#62;</td>"
                "<td><a href=\"./PDF/R1A1.pdf\">Urkunde</a></td><td>Zo&#235;</td>"));

    // Only the first placeholder of a name is replaced; an empty value empties the line.
    WebPage::PageLine twice(u("[Pos] [Pos]"));
    twice.ReplacePlaceholder(u("Pos"), u("3"));
    EXPECT_EQ(twice.Converted(), u("3 [Pos]"));
    twice.ReplacePlaceholder(u("Pos"), QString());
    EXPECT_EQ(twice.Converted(), QString());
}

TEST(PdfFileNames, KeepsOrdinaryNamesAndMakesOthersSafe)
{
    const struct
    {
        QString race, athlete, name;
    } cases[] = {
        {u("1"), u("23"), u("123.pdf")},
        {u("R-1_a."), u("x.Y"), u("R-1_a.x.Y.pdf")},
        {u("Müller"), u("Ça"), u("MüllerÇa.pdf")},
        {u("../.."), u("/etc/passwd"), u(".._.._etc_passwd.pdf")},
        {u("a\\b"), u("c:d"), u("a_bc_d.pdf")},
        {QString::fromUtf8("a\0b", 3), u("c\nd\x7f"), u("a_bc_d_.pdf")},
        {u("<x>"), u("\"|?*"), u("_x_____.pdf")},
        {u(".."), QString(), u("__.pdf")},
        {u("."), u("."), u("__.pdf")},
        {QString(), QString(), u("_.pdf")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PdfFileNames::SafeName(c.race, c.athlete), c.name)
            << c.race.toStdString() << "|" << c.athlete.toStdString();

    const QString longName = PdfFileNames::SafeName(QString(200, QChar(0x00FC)), u("1"));
    EXPECT_LE(longName.toUtf8().size(), PdfFileNames::MaxNameBytes);
    EXPECT_TRUE(longName.endsWith(u(".pdf")));
    EXPECT_TRUE(longName.startsWith(QString(10, QChar(0x00FC))));
}

TEST(PdfFileNames, LaterAthletesWithTheSameNameGetTheirOwn)
{
    PdfFileNames names;
    EXPECT_EQ(names.Claim(u("1"), u("23")), u("123.pdf"));
    EXPECT_EQ(names.Claim(u("12"), u("3")), u("123_2.pdf"));
    EXPECT_EQ(names.Claim(u("123"), QString()), u("123_3.pdf"));
    EXPECT_EQ(names.Claim(u("123_"), u("2")), u("123_2_2.pdf"));   // its own name was handed out above
    EXPECT_EQ(names.Claim(u("1/2"), QString()), u("1_2.pdf"));
    EXPECT_EQ(names.Claim(u("1_"), u("2")), u("1_2_2.pdf"));
    EXPECT_EQ(names.Claim(u("9"), u("9")), u("99.pdf"));
    EXPECT_EQ(names.Claim(u("Ab"), u("c")), u("Abc.pdf"));
    EXPECT_EQ(names.Claim(u("aB"), u("C")), u("aBC_2.pdf"));   // letter case alone does not tell files apart
}

TEST(PdfFileNames, LinkTargetsAreUrlEncoded)
{
    EXPECT_EQ(PdfFileNames::LinkTarget(u("R1-A_2.x~.pdf")), u("R1-A_2.x~.pdf"));
    EXPECT_EQ(PdfFileNames::LinkTarget(u("a b#1?%'&.pdf")), u("a%20b%231%3F%25%27%26.pdf"));
    EXPECT_EQ(PdfFileNames::LinkTarget(u("Müller.pdf")), u("M%C3%BCller.pdf"));
}

}   // namespace
