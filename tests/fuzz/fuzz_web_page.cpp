// Fuzz target of the web page of the export: template page, page lines and file names.
// The input is read as UTF-8 text of fields separated by U+001F: the event title, then per
// athlete Platz, Leistung, Name, Vorname, Verein, Lauf, RaceID and AthleteID. The AthleteID
// is also the start number; the RaceID, the place and the time stand in for the age class,
// the age-class place and the race's athlete count, so every placeholder gets any text.
// Properties:
// - a value's "<", ">", double quote or apostrophe never reaches the page as markup: the
//   page holds as many of them as the page built from the same values with those four
//   characters swapped for harmless ones (on the shipped page and on a compact one);
// - the certificates' file names are distinct (ignoring letter case), end in ".pdf", hold no
//   character a file system refuses and fit the limit; their links are plain URL text;
// - every byte of a Windows-1252 page reads and writes back unchanged.

#include "certificate/PdfFileNames.h"
#include "certificate/WebPage.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QHash>
#include <QSet>
#include <cstdint>

namespace {

using WebPage::AthleteEntry;

const QString Markup = QStringLiteral("<>\"'");
constexpr char16_t Stand = 0xE000;   // first of four private-use characters that stand in

QStringList shippedTemplate()
{
    static const QStringList lines =
        WebPage::SplitLines(lbfuzz::SourceFile("data/Ehrenblatt/Templates/Kranzvorlage/index.htm"));
    return lines;
}

// Every placeholder of the athlete part on one line, with quoted attributes around them.
QStringList compactTemplate()
{
    return {QStringLiteral("<html><head><title>[Ehrenblatt]</title></head><body>"),
            WebPage::RaceMarker,
            QStringLiteral("<h2 title=\"[BlockHeader]\">[BlockHeader] ([Anzahl])</h2>"),
            WebPage::AthleteMarker,
            QStringLiteral("<tr><td class='p'>[Pos]</td><td>[NameVorname]</td><td>[Verein]</td><td "
                           "title=\"[Leistung]\">[Leistung]</td><td>[Urkunde]</td><td title='[AK]'>[AK] "
                           "[AKPlatz]</td><td data-nr=\"[Startnr]\">[Name], [Vorname]</td></tr>"),
            WebPage::AthleteEndMarker,
            QStringLiteral("</body></html>")};
}

QByteArray buildPage(QStringList templateLines, const QString &title, const std::vector<AthleteEntry> &athletes)
{
    LB_FUZZ_CHECK(WebPage::MissingMarker(templateLines).isEmpty(), WebPage::MissingMarker(templateLines));
    QStringList out;
    WebPage::PageBuilder page(templateLines, out);
    page.BeginPage(title);
    for (const AthleteEntry &athlete : athletes)
        page.AddAthlete(athlete);
    page.FinishPage();
    return WebPage::EncodePage(out);
}

QString standIn(QString value)
{
    for (QChar &c : value) {
        const qsizetype k = Markup.indexOf(c);
        if (k >= 0)
            c = QChar(char16_t(Stand + k));
    }
    return value;
}

bool holdsStandIn(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() >= Stand && c.unicode() < Stand + Markup.size())
            return true;
    return false;
}

void checkFileName(const QString &name)
{
    LB_FUZZ_CHECK(name.endsWith(QLatin1String(".pdf")), name);
    LB_FUZZ_CHECK(name.toUtf8().size() <= PdfFileNames::MaxNameBytes, name);
    LB_FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."), name);
    for (const QChar c : name)
        LB_FUZZ_CHECK(c.unicode() >= 32 && !QStringLiteral("/\\<>:\"|?*").contains(c), name);
    for (const QChar c : PdfFileNames::LinkTarget(name))
        LB_FUZZ_CHECK(c.isLetterOrNumber() || QStringLiteral("-._~%").contains(c), PdfFileNames::LinkTarget(name));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    LB_FUZZ_CHECK(WebPage::EncodeWindows1252(WebPage::DecodeWindows1252(bytes)) == bytes, QString());

    const QStringList fields = QString::fromUtf8(bytes).split(QChar(0x1F));
    const QString title = fields.value(0);
    std::vector<AthleteEntry> athletes;
    PdfFileNames names;
    QSet<QString> claimed;
    for (qsizetype f = 1; f + 7 < fields.size() && athletes.size() < 64; f += 8) {
        AthleteEntry a;
        a.platz = fields[f];
        a.leistung = fields[f + 1];
        a.name = fields[f + 2];
        a.vorname = fields[f + 3];
        a.verein = fields[f + 4];
        a.lauf = fields[f + 5];
        a.ak = fields[f + 6];
        a.akPlatz = fields[f];
        a.startnr = fields[f + 7];
        a.anzahl = fields[f + 1];
        const QString fileName = names.Claim(fields[f + 6], fields[f + 7]);
        checkFileName(fileName);
        LB_FUZZ_CHECK(!claimed.contains(fileName.toCaseFolded()), fileName);
        claimed.insert(fileName.toCaseFolded());
        a.pdfLinkTarget = PdfFileNames::LinkTarget(fileName);
        athletes.push_back(a);
    }

    // The stand-ins must not occur in the values themselves, or the swap would not be one to one.
    bool comparable = !holdsStandIn(title);
    std::vector<AthleteEntry> harmless = athletes;
    for (AthleteEntry &a : harmless) {
        for (QString *value : {&a.platz, &a.leistung, &a.name, &a.vorname, &a.verein, &a.lauf, &a.ak, &a.akPlatz,
                               &a.startnr, &a.anzahl}) {
            comparable = comparable && !holdsStandIn(*value);
            *value = standIn(*value);
        }
    }
    if (!comparable)
        return 0;
    for (const QStringList &templateLines : {shippedTemplate(), compactTemplate()}) {
        const QByteArray page = buildPage(templateLines, title, athletes);
        const QByteArray expected = buildPage(templateLines, standIn(title), harmless);
        for (const QChar c : Markup) {
            const char m = char(c.unicode());
            LB_FUZZ_CHECK(page.count(m) == expected.count(m),
                          QStringLiteral("%1: %2 against %3 in\n%4")
                              .arg(c)
                              .arg(page.count(m))
                              .arg(expected.count(m))
                              .arg(QString::fromLatin1(page.right(2000))));
        }
    }
    return 0;
}
