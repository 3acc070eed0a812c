// The pieces of the results page: character conversion, Windows-1252 bytes, reading the
// template page, its markers, the lines built from values, and the certificate file names.

#include "certificate/PdfFileNames.h"
#include "certificate/WebPage.h"
#include "tests/support/Utf8.h"

#include <QSet>
#include <gtest/gtest.h>
#include <vector>

namespace {

using lbtest::u;

// The character conversion as the page applies it to a template line (no values in it).
QString converted(const QString &templateText)
{
    // With no value put in, the whole line counts as template markup, so its quotes and angle
    // brackets come back unchanged. Inserted values follow stricter rules, tested with PageLine
    // below.
    return WebPage::PageLine(templateText).Converted();
}

TEST(CharacterConversion, ConvertsExactlyTheCodesOfItsTableOverAll256Codes)
{
    // These 15 single codes and the ranges below are Windows-1252 byte values. The ranges leave
    // gaps on purpose: 215 (×) and 247 (÷) lie between them and must stay as characters.
    QSet<int> expected = {38, 128, 131, 134, 135, 138, 140, 149, 153, 154, 156, 159, 183, 186, 187};
    for (auto [from, to] : {std::pair {161, 167}, {169, 171}, {174, 176}, {191, 214}, {216, 246}, {248, 255}})
        for (int code = from; code <= to; ++code)
            expected.insert(code);
    // The set swallows duplicates, so the size shows whether a code was listed twice or a range
    // mistyped: 15 single codes plus 7 + 3 + 3 + 24 + 31 + 8 from the ranges make 91.
    ASSERT_EQ(expected.size(), 91);

    for (int code = 0; code < 256; ++code) {
        const QString character = WebPage::DecodeWindows1252(QByteArray(1, char(code)));
        ASSERT_EQ(character.size(), 1);
        QString want = character;
        // The euro sign is the one code written with its Unicode number. The others keep their
        // byte value, so byte 153 is expected as &#153; although the character it decodes to has a
        // different Unicode number.
        if (code == 128)
            want = QStringLiteral("&#8364;");
        else if (expected.contains(code))
            want = QStringLiteral("&#%1;").arg(code);
        EXPECT_EQ(converted(character), want) << "code " << code;
    }
}

TEST(CharacterConversion, RunsInOnePassAndLeavesMarkupAlone)
{
    // One pass means the ampersand of a reference just written is not converted again: ü becomes
    // &#252; and not &#38;#252;.
    EXPECT_EQ(converted(u("Müller & Söhne")), u("M&#252;ller &#38; S&#246;hne"));
    // Entities already in the template are not recognised. Their ampersand is converted like any
    // other, so they show up as text on the finished page.
    EXPECT_EQ(converted(u("&nbsp; &#228;")), u("&#38;nbsp; &#38;#228;"));
    EXPECT_EQ(converted(u("<a href=\"x\">'€'</a>")), u("<a href=\"x\">'&#8364;'</a>"));
    EXPECT_EQ(converted(u("Łódź × ÷")), u("Ł&#243;dź × ÷"));   // Ł, ź: no code in the table
}

TEST(Windows1252, EveryByteReadsAndWritesBackUnchangedAndOtherCharactersBecomeReferences)
{
    // The 256 bytes include zero and the few that Windows-1252 leaves unassigned. Each must decode
    // to a character that the encoder can tell from the rest, or the round trip would lose it.
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    EXPECT_EQ(WebPage::EncodeWindows1252(WebPage::DecodeWindows1252(all)), all);

    EXPECT_EQ(WebPage::DecodeWindows1252("\x80\x8a\x9f\xe4"), u("€ŠŸä"));
    // The emoji takes two UTF-16 units in a QString. They must be joined into one code point
    // before the number is written, which gives the single reference 128512.
    EXPECT_EQ(WebPage::EncodeWindows1252(u("€ł😀ä")), QByteArray("\x80&#322;&#128512;\xe4"));
    // Half a surrogate pair has no code point of its own, so it becomes the replacement character
    // U+FFFD, decimal 65533.
    EXPECT_EQ(WebPage::EncodeWindows1252(u("a ł b") + QChar(0xD800) + u("c")), QByteArray("a &#322; b&#65533;c"));
    // Each line gets its own CR LF, the last one included, and a null string still counts as an
    // empty line.
    EXPECT_EQ(WebPage::EncodePage({u("a"), QString(), u("ö")}), QByteArray("a\r\n\r\n\xf6\r\n"));
}

TEST(TemplatePage, SplitsAtCrLfOrCrLfAndStopsAtAZeroByte)
{
    // CR LF has to be taken as one break before a lone CR or LF is considered. The row with CR,
    // CR, LF, LF therefore holds three breaks and gives three empty lines, not four.
    const struct
    {
        // The row with the zero byte passes its length of 7, because a QByteArray made from a
        // plain literal would already end at that byte and the split would never meet it.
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

// The markers are searched for in order: title, then race on a later line, then athlete on the
// race line or after it. A marker that is present but too early is reported as missing, just like
// an absent one.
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
        // Only the marker's name and the word "fehlt" are checked, so the rest of the message can
        // be reworded without breaking the test.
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
    // The last argument marks the value as markup. Without it the link's angle brackets and quotes
    // would be turned into references, as happens to the club name above.
    line.ReplacePlaceholder(u("Urkunde"), WebPage::PageBuilder::CertificateLink(u("R1A1.pdf")), true);
    line.ReplacePlaceholder(u("Name"), u("Zoë"));
    EXPECT_EQ(line.Converted(),
              u("<td class=\"v\">&#60;script&#62;&#34;O&#39;Hara&#34; &#38; Co&#60;/script&#62;</td>"
                "<td><a href=\"./PDF/R1A1.pdf\">Urkunde</a></td><td>Zo&#235;</td>"));

    // Only the first placeholder of a name is replaced; an empty value empties the line.
    WebPage::PageLine twice(u("[Pos] [Pos]"));
    twice.ReplacePlaceholder(u("Pos"), u("3"));
    EXPECT_EQ(twice.Converted(), u("3 [Pos]"));
    // The line now reads "3 [Pos]", and the empty value clears the "3" along with the placeholder,
    // not just the placeholder itself.
    twice.ReplacePlaceholder(u("Pos"), QString());
    EXPECT_EQ(twice.Converted(), QString());
}

// One athlete of the page; the other values are plain and never empty.
WebPage::AthleteEntry athlete(const char *lauf, const char *name, const char *anzahl = "1")
{
    // Athletes reach the page one at a time, so each entry brings the athlete count of its race in
    // anzahl. Entries of the same race should carry the same number.
    WebPage::AthleteEntry a;
    a.platz = u("1");
    a.leistung = u("0:40:00");
    a.name = u(name);
    a.vorname = u("Vera");
    a.verein = u("LG");
    a.lauf = u(lauf);
    a.ak = u("W40");
    a.akPlatz = u("2");
    a.startnr = u("17");
    a.pdfLinkTarget = u("R1A1.pdf");
    a.anzahl = u(anzahl);
    return a;
}

// The page built from template lines for the athletes, line by line.
QStringList buildPage(const QStringList &templateLines, const std::vector<WebPage::AthleteEntry> &athletes)
{
    // The builder writes into o while it runs, so both lists are declared before it and o is
    // returned only after FinishPage.
    QStringList t = templateLines, o;
    WebPage::PageBuilder page(t, o);
    page.BeginPage(u("Lauf"));
    for (const WebPage::AthleteEntry &a : athletes)
        page.AddAthlete(a);
    page.FinishPage();
    return o;
}

// The same page built as the page's bytes, each athlete's lines encoded apart, as the export does.
QByteArray buildPageBytes(const QStringList &templateLines, const std::vector<WebPage::AthleteEntry> &athletes)
{
    QStringList t = templateLines;
    QByteArray bytes;
    WebPage::PageBuilder page(t, bytes);
    page.BeginPage(u("Lauf"));
    // AddAthlete receives the entry as well as its encoded lines, and the race parts must still
    // come out in the right places around them.
    for (const WebPage::AthleteEntry &a : athletes)
        page.AddAthlete(a, WebPage::EncodePage(page.AthleteLines(a)));
    page.FinishPage();
    return bytes;
}

// Marker lines are copied to the page along with their part. Two athletes in one race and one in
// the next give race part, athlete part, athlete part, race part, athlete part, and then the
// closing part once.
TEST(PageBuilder, RacePartAthletePartAndClosingPartFollowTheirRules)
{
    const QString title = u("<h1>[Ehrenblatt]</h1>"), race = u("<!--[BlockRepeat]-->"),
                  athleteMarker = u("<!--[LineRepeat]-->"), end = u("<!--[/LineRepeat]-->");
    WebPage::AthleteEntry special = athlete("5 km", "Öz");
    special.ak = u("W<40>");
    special.akPlatz = u("3 & 4");
    special.startnr = u("\"17'");
    special.vorname = u("Zoë");
    WebPage::AthleteEntry noAkPlatz = athlete("5 km", "Berg");
    noAkPlatz.akPlatz.clear();
    // These values contain placeholder names themselves. Filling a line by plain repeated search
    // would put "Berg" into the club's [Name]; instead the club stays "LG [Name] [AK]" and the
    // template's own [Name] and [AK] are filled after it.
    WebPage::AthleteEntry namesInValues = athlete("10 km [Anzahl]", "Berg");
    namesInValues.verein = u("LG [Name] [AK]");
    const struct
    {
        const char *rule;
        QStringList lines;
        std::vector<WebPage::AthleteEntry> athletes;
        QStringList page;
    } cases[] = {
        {"the new placeholders: values escaped and converted, only the first of a name per line",
         {title, race, athleteMarker, u("<td>[AK] [AK]</td><td>[AKPlatz]</td><td>[Startnr]</td>"),
          u("<td>[Vorname] [Name] [Name]</td><td>[NameVorname]</td>"), end},
         {special},
         {u("<h1>Urkunden Lauf</h1>"), race, athleteMarker,
          u("<td>W&#60;40&#62; [AK]</td><td>3 &#38; 4</td><td>&#34;17&#39;</td>"),
          u("<td>Zo&#235; &#214;z [Name]</td><td>&#214;z, Zo&#235;</td>"), end}},
        {"an empty value empties its line",
         {title, race, athleteMarker, u("<td>[AK]</td>"), u("<td>[AKPlatz].</td>"), end},
         {noAkPlatz},
         {u("<h1>Urkunden Lauf</h1>"), race, athleteMarker, u("<td>W40</td>"), QString(), end}},
        {"[Anzahl] in the race part: the number of its athletes, the first one per line",
         {title, race, u("<h2>[BlockHeader] ([Anzahl]) [Anzahl]</h2>"), athleteMarker, u("[Name]"), end},
         {athlete("10 km", "A", "2"), athlete("10 km", "B", "2"), athlete("5 km", "C", "1")},
         {u("<h1>Urkunden Lauf</h1>"), race, u("<h2>10 km (2) [Anzahl]</h2>"), athleteMarker, u("A"), athleteMarker,
          u("B"), race, u("<h2>5 km (1) [Anzahl]</h2>"), athleteMarker, u("C"), end}},
        {"a race name that changes only in letter case starts a new race part",
         {title, race, u("<h2>[BlockHeader]</h2>"), athleteMarker, u("[Name]"), end},
         {athlete("10 km", "A"), athlete("10 KM", "B"), athlete("10 KM", "C")},
         {u("<h1>Urkunden Lauf</h1>"), race, u("<h2>10 km</h2>"), athleteMarker, u("A"), race, u("<h2>10 KM</h2>"),
          athleteMarker, u("B"), athleteMarker, u("C"), end}},
        {"a value holding the newer names stays as it is; the template's own names are filled",
         {title, race, u("<h2>[BlockHeader] [Anzahl]</h2>"), athleteMarker,
          u("<td>[Verein]</td><td>[NameVorname]</td>"), u("<td>[Verein] [Name] [AK]</td>"), end},
         {namesInValues},
         {u("<h1>Urkunden Lauf</h1>"), race, u("<h2>10 km [Anzahl] 1</h2>"), athleteMarker,
          u("<td>LG [Name] [AK]</td><td>Berg, Vera</td>"), u("<td>LG [Name] [AK] Berg W40</td>"), end}},
        {"the closing part is copied byte for byte, placeholders and entities untouched",
         {title, race, athleteMarker, u("[Name]&nbsp;"), end + u(" [Name] &nbsp;ä"),
          u("<p>&nbsp; &amp; ä € [Pos]</p>")},
         {athlete("5 km", "A")},
         {u("<h1>Urkunden Lauf</h1>"), race, athleteMarker, u("A&#38;nbsp;"), end + u(" [Name] &nbsp;ä"),
          u("<p>&nbsp; &amp; ä € [Pos]</p>")}},
        {"a template with only the five athlete placeholders: other names stay",
         {title, race, u("<h2>[BlockHeader]</h2>"), athleteMarker,
          u("<td>[Pos]</td><td>[Urkunde]</td><td>[Leistung]</td><td>[NameVorname]</td><td>[Verein]</td>"),
          u("<td>[Ort] [Strecke]</td>"), end},
         {athlete("5 km", "Berg")},
         {u("<h1>Urkunden Lauf</h1>"), race, u("<h2>5 km</h2>"), athleteMarker,
          u("<td>1</td><td><a href=\"./PDF/R1A1.pdf\">Urkunde</a></td><td>0:40:00</td><td>Berg, Vera</td>"
            "<td>LG</td>"),
          u("<td>[Ort] [Strecke]</td>"), end}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(buildPage(c.lines, c.athletes), c.page) << c.rule;
        // The byte route must match the encoded line list exactly, line ends included, so a change
        // to one constructor's output has to be made in the other too.
        EXPECT_EQ(buildPageBytes(c.lines, c.athletes), WebPage::EncodePage(c.page)) << c.rule;
    }
}

// Race and athlete are joined without a separator, and each unsuitable character becomes one
// underscore. Dots are kept unless the joined name is nothing but dots: "." and "." give "..",
// which turns into "__". An empty name becomes "_".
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

    // The limit counts UTF-8 bytes, not characters: 200 times ü is already 400 bytes. Shortening
    // must take from the name and leave the .pdf ending whole.
    const QString longName = PdfFileNames::SafeName(QString(200, QChar(0x00FC)), u("1"));
    EXPECT_LE(longName.toUtf8().size(), PdfFileNames::MaxNameBytes);
    EXPECT_TRUE(longName.endsWith(u(".pdf")));
    EXPECT_TRUE(longName.startsWith(QString(10, QChar(0x00FC))));
}

TEST(PdfFileNames, LaterAthletesWithTheSameNameGetTheirOwn)
{
    // One object remembers the names it has handed out, so the results below depend on the order
    // of the calls.
    PdfFileNames names;
    EXPECT_EQ(names.Claim(u("1"), u("23")), u("123.pdf"));
    EXPECT_EQ(names.Claim(u("12"), u("3")), u("123_2.pdf"));
    // This is the third claim on "123". The suffix _2 is already taken, so counting goes on to _3.
    EXPECT_EQ(names.Claim(u("123"), QString()), u("123_3.pdf"));
    EXPECT_EQ(names.Claim(u("123_"), u("2")), u("123_2_2.pdf"));   // its own name was handed out above
    EXPECT_EQ(names.Claim(u("1/2"), QString()), u("1_2.pdf"));
    // Collisions are judged on the cleaned name: "1/2" above became "1_2", which is also what "1_"
    // and "2" give.
    EXPECT_EQ(names.Claim(u("1_"), u("2")), u("1_2_2.pdf"));
    EXPECT_EQ(names.Claim(u("9"), u("9")), u("99.pdf"));
    EXPECT_EQ(names.Claim(u("Ab"), u("c")), u("Abc.pdf"));
    EXPECT_EQ(names.Claim(u("aB"), u("C")), u("aBC_2.pdf"));   // letter case alone does not tell files apart
}

TEST(PdfFileNames, LinkTargetsAreUrlEncoded)
{
    EXPECT_EQ(PdfFileNames::LinkTarget(u("R1-A_2.x~.pdf")), u("R1-A_2.x~.pdf"));
    // The percent sign is encoded too, as %25, so that a browser decoding the link gets the real
    // file name back.
    EXPECT_EQ(PdfFileNames::LinkTarget(u("a b#1?%'&.pdf")), u("a%20b%231%3F%25%27%26.pdf"));
    // Links use the UTF-8 bytes of a character, here C3 BC for ü, although the page itself is
    // written in Windows-1252.
    EXPECT_EQ(PdfFileNames::LinkTarget(u("Müller.pdf")), u("M%C3%BCller.pdf"));
}

}   // namespace
