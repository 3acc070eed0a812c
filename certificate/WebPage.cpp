/*
 * Fills the web template with the athletes' values and writes the results page in Windows-1252.
 * The template is read into lines and checked for its markers; then BeginPage writes the head and
 * drops it from the template, each AddAthlete writes a race part when the race changes and the
 * athlete's lines, and FinishPage writes the rest. AthleteLines only reads the template, so
 * several threads may call it once BeginPage is done. A line remembers which characters came from
 * a value, because these are escaped more strictly than the template's own markup.
 */
#include "certificate/WebPage.h"

#include "certificate/PdfFileNames.h"
#include "certificate/VerificationCode.h"

#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QDir>
#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cerrno>

namespace WebPage {

// Without a secret pruefcode stays empty, and an empty value later blanks the template line that
// asks for it.
AthleteEntry EntryOf(const ResultRow &row, int raceSize, const QString &pdfFileName, const QByteArray &secret)
{
    const auto field = [&row](const char *name) { return row.value(QString::fromLatin1(name)); };
    AthleteEntry athlete;
    athlete.platz = field("Platz");
    athlete.leistung = field("Leistung");
    athlete.name = field("Name");
    athlete.vorname = field("Vorname");
    athlete.verein = field("Verein");
    athlete.lauf = field("Lauf");
    athlete.ak = field("AK");
    athlete.akPlatz = field("AKPlatz");
    athlete.startnr = field("AthleteID");
    athlete.anzahl = QString::number(raceSize);
    athlete.pdfLinkTarget = PdfFileNames::LinkTarget(pdfFileName);
    if (!secret.isEmpty())
        athlete.pruefcode = VerificationCode::Compute(secret, field("RaceID"), athlete.startnr, athlete.name,
                                                      athlete.vorname, athlete.leistung);
    return athlete;
}

// The title marker doubles as the placeholder that BeginPage fills. The athlete start marker is
// not contained in the end marker, because of the slash, so a plain text search tells them apart.
const QString TitleMarker = QStringLiteral("[Ehrenblatt]");
const QString RaceMarker = QStringLiteral("<!--[BlockRepeat]-->");
const QString AthleteMarker = QStringLiteral("<!--[LineRepeat]-->");
const QString AthleteEndMarker = QStringLiteral("<!--[/LineRepeat]-->");

namespace {

// Windows-1252 codes 0x80..0x9F; the undefined ones keep their own number.
constexpr std::array<char16_t, 32> HighControls = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t unicodeOf(int code)
{
    // Byte 0x80 gives U+20AC, while 0xE4 is its own code point. Callers pass codes from 0 to 255.
    return (code >= 0x80 && code < 0xA0) ? char32_t(HighControls[code - 0x80]) : char32_t(code);
}

// The codes that the page conversion turns into character references.
struct ConvertedCodes
{
    std::array<bool, 256> converted {};
    ConvertedCodes()
    {
        for (int code : {38, 128, 131, 134, 135, 138, 140, 149, 153, 154, 156, 159, 183, 186, 187})
            converted[code] = true;
        // Both ends belong to a range. Codes in the gaps, such as 215 and 247, are written as they
        // are.
        const std::array<std::pair<int, int>, 6> ranges = {
            {{161, 167}, {169, 171}, {174, 176}, {191, 214}, {216, 246}, {248, 255}}};
        for (const auto &range : ranges)
            for (int code = range.first; code <= range.second; ++code)
                converted[code] = true;
    }
};

const ConvertedCodes &convertedCodes()
{
    // Built on the first call; the language makes that safe when several threads get here at once.
    static const ConvertedCodes codes;
    return codes;
}

void appendReference(QString &out, char32_t code)
{
    out += QStringLiteral("&#") + QString::number(quint32(code)) + QLatin1Char(';');
}

// Appends one character (a UTF-16 unit) of a template text or a value, converted.
void appendConverted(QString &out, QChar c, bool fromValue)
{
    const char16_t u = c.unicode();
    // A value such as "<b>" must show as text and not act as a tag; the same characters in
    // template text are markup and stay.
    if (fromValue && (u == '<' || u == '>' || u == '"' || u == '\'')) {
        appendReference(out, u);
        return;
    }
    const int code = Windows1252Code(u);
    if (code >= 0 && convertedCodes().converted[code]) {
        // The euro sign is written by its Unicode number as &#8364;, the others by their
        // Windows-1252 code: the sign U+2122 has code 153 and gives &#153;.
        appendReference(out, code == 128 ? char32_t(0x20AC) : char32_t(code));
        return;
    }
    // Halves of a surrogate pair have no Windows-1252 code and pass through here one by one; they
    // are joined when the line is encoded.
    out += c;
}

QString missingText(const QString &what)
{
    return QStringLiteral("In der Web-Vorlage fehlt %1.\nEs wurde nichts exportiert.").arg(what);
}

int indexOfLineWith(const QStringList &lines, const QString &marker, int from)
{
    for (int i = qMax(0, from); i < lines.size(); ++i)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

}   // namespace

// ---- Windows-1252 ----

int Windows1252Code(char32_t character)
{
    // Codes 0x80 to 0x9F are left to the table: U+0081 is found there as itself, U+0080 is not and
    // gives -1.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return int(character);
    for (int i = 0; i < int(HighControls.size()); ++i)
        if (HighControls[i] == character)
            return 0x80 + i;
    return -1;
}

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    // The cast to unsigned matters where char is signed: byte 0xE4 would otherwise become a
    // negative code.
    for (char byte : bytes)
        text += QChar(char16_t(unicodeOf(static_cast<unsigned char>(byte))));
    return text;
}

namespace {

// Appends the Windows-1252 bytes of text to bytes; most pages are plain ASCII, which is
// copied as it stands.
void appendWindows1252(QByteArray &bytes, const QString &text)
{
    const qsizetype start = bytes.size();
    // Reserves one byte for each UTF-16 unit, which is exact until a character needs a reference.
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t character = in[i];
        if (character < 0x80) {
            *out++ = char(character);
            continue;
        }
        // A pair is one character: U+1F600 becomes &#128512;. Stepping over the low half keeps it
        // from being handled again.
        if (QChar::isHighSurrogate(character) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
            character = QChar::surrogateToUcs4(char16_t(character), in[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(character)) {
            // Half a pair alone has no character of its own and comes out as &#65533;.
            character = QChar::ReplacementCharacter;
        }
        const int code = Windows1252Code(character);
        if (code >= 0) {
            *out++ = char(code);
            continue;
        }
        // A reference is longer than the characters it stands for: the rest moves along.
        const qsizetype written = out - bytes.data();
        const QByteArray reference = "&#" + QByteArray::number(quint32(character)) + ';';
        // The new size is what is written, the reference and one byte for each unit still to come.
        // For "a", U+1F600, "b" that is 1 + 9 + 1 = 11. Resizing may move the buffer, so the write
        // position is worked out again from its start.
        bytes.resize(written + reference.size() + (size - i - 1));
        out = std::copy(reference.cbegin(), reference.cend(), bytes.data() + written);
    }
    bytes.resize(out - bytes.data());
}

}   // namespace

QByteArray EncodeWindows1252(const QString &text)
{
    QByteArray bytes;
    appendWindows1252(bytes, text);
    return bytes;
}

// ---- Template page ----

QStringList SplitLines(const QByteArray &bytes)
{
    // The text ends at the first zero byte; what follows is ignored.
    const int end = bytes.indexOf('\0');
    const QByteArray text = end >= 0 ? bytes.left(end) : bytes;
    QStringList lines;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines << DecodeWindows1252(text.mid(start, i - start));
        // CR LF counts as one line end, while CR or LF alone ends a line too. Without this step
        // each CR LF would add an empty line.
        if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // A last line without a line end is kept; a line end at the very end adds no empty line.
    if (start < text.size())
        lines << DecodeWindows1252(text.mid(start));
    return lines;
}

QStringList ReadTemplate(const QString &path)
{
    QFile file(path);
    // Cleared so that a number left by an earlier call cannot be passed on as the reason.
    errno = 0;
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // The file's error is checked after reading as well: readAll returns what it got, and a
    // template read in part must not be used.
    if (!opened || file.error() != QFileDevice::NoError)
        throw ELorbeerblatt(QStringLiteral("Die Web-Vorlage \"%1\" kann nicht gelesen werden: %2")
                                .arg(QDir::toNativeSeparators(path), WriteErrors::ReadReasonFor(file, errno)));
    return SplitLines(bytes);
}

// Checks the order in which PageBuilder will look for the markers and returns an empty text when
// it is met. The race marker must stand on a line after the title, but the athlete marker may
// share the race marker's line. A missing end marker is accepted, since the athlete part then runs
// to the end of the template.
QString MissingMarker(const QStringList &lines)
{
    const int title = indexOfLineWith(lines, TitleMarker, 0);
    if (title < 0)
        return missingText(QStringLiteral("die Titelzeile mit \"%1\"").arg(TitleMarker));
    const int race = indexOfLineWith(lines, RaceMarker, title + 1);
    if (race < 0)
        return missingText(
            QStringLiteral("nach der Titelzeile die Markierung \"%1\" für den Beginn eines Laufs").arg(RaceMarker));
    if (indexOfLineWith(lines, AthleteMarker, race) < 0)
        return missingText(QStringLiteral("nach \"%1\" die Markierung \"%2\" für die Zeilen eines Teilnehmers")
                               .arg(RaceMarker, AthleteMarker));
    return QString();
}

QByteArray EncodePage(const QStringList &lines)
{
    QByteArray bytes;
    qsizetype size = 0;
    // Two more for the CR LF; references can still make the page longer than this estimate.
    for (const QString &line : lines)
        size += line.size() + 2;
    bytes.reserve(size);
    for (const QString &line : lines) {
        appendWindows1252(bytes, line);
        bytes += "\r\n";
    }
    return bytes;
}

// ---- Lines of the page ----

// A copy of its own: the template's lines are shared by every thread that makes lines, and
// sharing their text would have them all count its users on one spot of memory.
PageLine::PageLine(const QString &templateLine)
    : m_text(templateLine.constData(), templateLine.size()), m_fromValue(templateLine.size(), 0)
{}

namespace {

// "[name]", made on the stack: a page asks for a dozen placeholders on every line of every athlete.
class PlaceholderKey
{
public:
    explicit PlaceholderKey(const QString &name)
    {
        m_key.reserve(name.size() + 2);
        m_key.append(u'[');
        m_key.append(name.constData(), name.size());
        m_key.append(u']');
    }
    QStringView View() const { return QStringView(m_key.constData(), m_key.size()); }

private:
    // Names of up to 30 characters fit with their brackets, without memory from the heap.
    QVarLengthArray<QChar, 32> m_key;
};

}   // namespace

// Replaces the first match only; a line without the placeholder stays as it is. An empty value
// blanks the whole line.
void PageLine::ReplacePlaceholder(const QString &name, const QString &value, bool valueIsMarkup)
{
    const PlaceholderKey key(name);
    const int at = int(m_text.indexOf(key.View()));
    if (at >= 0)
        replaceAt(at, int(key.View().size()), value, valueIsMarkup);
}

void PageLine::ReplaceTemplatePlaceholder(const QString &name, const QString &value)
{
    const PlaceholderKey key(name);
    const QStringView view = key.View();
    for (int at = int(m_text.indexOf(view)); at >= 0; at = int(m_text.indexOf(view, at + 1))) {
        // A match with even one character from a value is passed over. If an athlete's name holds
        // "[AK]", that text is left alone and the search goes on to the template's own "[AK]".
        if (!QByteArrayView(m_fromValue).sliced(at, view.size()).contains(char(1))) {
            replaceAt(at, int(view.size()), value, false);
            return;
        }
    }
}

// Keeps m_fromValue at one flag per character of m_text, which Converted and the search above
// index by position. Putting "3" for "[Pos]" in "<td>[Pos]</td>" takes 5 characters out at 4 and
// puts 1 in, so both go from 14 to 10.
void PageLine::replaceAt(int at, int keySize, const QString &value, bool valueIsMarkup)
{
    if (value.isEmpty()) {
        // The line itself remains as an empty one, and later replacements find nothing in it.
        m_text.clear();
        m_fromValue.clear();
        return;
    }
    m_text.replace(at, keySize, value);
    m_fromValue.remove(at, keySize);
    m_fromValue.insert(at, value.size(), valueIsMarkup ? char(0) : char(1));
}

// To be called after the last replacement: conversion turns the "ü" of "[Prüfcode]" into &#252;,
// and the placeholder would no longer be found.
QString PageLine::Converted() const
{
    QString out;
    out.reserve(m_text.size());
    for (int i = 0; i < m_text.size(); ++i)
        appendConverted(out, m_text.at(i), m_fromValue.at(i) != 0);
    return out;
}

// For lines without placeholders: gives what a PageLine would, without making the flags.
QString PageLine::ConvertedTemplateText(const QString &templateLine)
{
    QString out;
    out.reserve(templateLine.size());
    for (const QChar c : templateLine)
        appendConverted(out, c, false);
    return out;
}

PageBuilder::PageBuilder(QStringList &templateLines, QStringList &outputLines) : m_t(templateLines), m_o(&outputLines)
{}

PageBuilder::PageBuilder(QStringList &templateLines, QByteArray &outputBytes)
    : m_t(templateLines), m_bytes(&outputBytes)
{}

void PageBuilder::put(const QString &line)
{
    // A list takes the line as text; bytes take it encoded and closed with CR LF.
    if (m_o) {
        *m_o << line;
        return;
    }
    appendWindows1252(*m_bytes, line);
    *m_bytes += "\r\n";
}

// The target goes into the attribute as given and the link is inserted as markup, so the target
// must already be encoded for a URL.
QString PageBuilder::CertificateLink(const QString &pdfLinkTarget)
{
    return QStringLiteral("<a href=\"./PDF/") + pdfLinkTarget + QStringLiteral("\">Urkunde</a>");
}

// Call it once, before any athlete. It takes lines off the front of the template until the race
// marker's line is the first, and the other methods count their positions from there.
void PageBuilder::BeginPage(const QString &wettkampf)
{
    // Head: copied unchanged up to the title line.
    while (!m_t.isEmpty() && !m_t.first().contains(TitleMarker))
        put(m_t.takeFirst());
    // Title line.
    if (!m_t.isEmpty()) {
        PageLine title(m_t.takeFirst());
        title.ReplacePlaceholder(QStringLiteral("Ehrenblatt"), QStringLiteral("Urkunden ") + wettkampf);
        put(title.Converted());
    }
    // Middle: copied unchanged up to the race marker line.
    while (!m_t.isEmpty() && !m_t.first().contains(RaceMarker))
        put(m_t.takeFirst());
    m_previousRace.clear();
    m_k = 0;
    // A negative value means the end of the athlete part has not been looked up yet.
    m_athleteEnd = -1;
}

std::pair<int, int> PageBuilder::athletePart() const
{
    const int k = indexOfLineWith(m_t, AthleteMarker, 0);
    if (k < 0)   // refused by MissingMarker before the export begins
        throw ELorbeerblatt(missingText(QStringLiteral("die Markierung \"%1\"").arg(AthleteMarker)));
    int end = k;
    while (end < m_t.size() && !m_t.at(end).contains(AthleteEndMarker))
        ++end;
    // The start marker's line belongs to the part and is repeated for every athlete; the end
    // marker's line does not.
    return {k, end};
}

// Changes nothing in the builder, so the lines can be made in any order and added in print order
// later.
QStringList PageBuilder::AthleteLines(const AthleteEntry &athlete) const
{
    const auto [begin, end] = athletePart();
    const QString nameVorname = athlete.name + QStringLiteral(", ") + athlete.vorname;
    const QString link = CertificateLink(athlete.pdfLinkTarget);
    QStringList lines;
    lines.reserve(end - begin);
    for (int k = begin; k < end; ++k) {
        // Most lines are markup alone: without a "[" there is no placeholder to fill.
        if (!m_t.at(k).contains(QLatin1Char('['))) {
            lines << PageLine::ConvertedTemplateText(m_t.at(k));
            continue;
        }
        PageLine line(m_t.at(k));
        line.ReplacePlaceholder(QStringLiteral("Pos"), athlete.platz);
        // Passed as markup, so that the link's tags are not escaped.
        line.ReplacePlaceholder(QStringLiteral("Urkunde"), link, true);
        line.ReplacePlaceholder(QStringLiteral("Leistung"), athlete.leistung);
        line.ReplacePlaceholder(QStringLiteral("NameVorname"), nameVorname);
        line.ReplacePlaceholder(QStringLiteral("Verein"), athlete.verein);
        // From here on the line may already hold values, so only placeholders of the template
        // itself are filled. The brackets are part of the search, so "[AK]" does not match within
        // "[AKPlatz]".
        line.ReplaceTemplatePlaceholder(QStringLiteral("AK"), athlete.ak);
        line.ReplaceTemplatePlaceholder(QStringLiteral("AKPlatz"), athlete.akPlatz);
        line.ReplaceTemplatePlaceholder(QStringLiteral("Startnr"), athlete.startnr);
        line.ReplaceTemplatePlaceholder(QStringLiteral("Name"), athlete.name);
        line.ReplaceTemplatePlaceholder(QStringLiteral("Vorname"), athlete.vorname);
        line.ReplaceTemplatePlaceholder(QStringLiteral("Prüfcode"), athlete.pruefcode);
        lines << line.Converted();
    }
    return lines;
}

void PageBuilder::AddAthlete(const AthleteEntry &athlete)
{
    AddAthlete(athlete, AthleteLines(athlete));
}

void PageBuilder::AddAthlete(const AthleteEntry &athlete, QStringList &&athleteLines)
{
    beginAthlete(athlete);
    if (m_o) {
        m_o->append(std::move(athleteLines));
        return;
    }
    for (const QString &line : std::as_const(athleteLines))
        put(line);
}

// Only for a builder that writes bytes. The lines must come from EncodePage, which has already
// closed each with CR LF; the race part has to go out before them.
void PageBuilder::AddAthlete(const AthleteEntry &athlete, const QByteArray &encodedAthleteLines)
{
    Q_ASSERT(m_bytes);
    beginAthlete(athlete);
    *m_bytes += encodedAthleteLines;
}

// The race part when the race changes; afterwards the athlete part follows in the output.
void PageBuilder::beginAthlete(const AthleteEntry &athlete)
{
    // Compares with the athlete before only, so athletes must come grouped by race: the order A,
    // B, A would print the part of race A twice.
    if (athlete.lauf != m_previousRace) {
        m_previousRace = athlete.lauf;
        for (int i = 0; i < m_t.size() && !m_t.at(i).contains(AthleteMarker); ++i) {
            PageLine line(m_t.at(i));
            line.ReplacePlaceholder(QStringLiteral("BlockHeader"), athlete.lauf);
            line.ReplaceTemplatePlaceholder(QStringLiteral("Anzahl"), athlete.anzahl);
            put(line.Converted());
        }
    }
    // Looked up once, as the template no longer changes after BeginPage.
    if (m_athleteEnd < 0)
        m_athleteEnd = athletePart().second;
    // FinishPage goes on from here, at the end marker's line.
    m_k = m_athleteEnd;
}

// Call it after the last athlete. Without an end marker m_k is the template's size and nothing is
// left to write.
void PageBuilder::FinishPage()
{
    for (int i = m_k; i < m_t.size(); ++i)
        put(m_t.at(i));
}

}   // namespace WebPage
