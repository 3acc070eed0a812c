#pragma once
// The results page of the web export: reading the template page, its markers, building the
// page line by line, the character conversion and the Windows-1252 bytes of the written page.

#include "store/ResultRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>

namespace WebPage {

// Markers of the template page; a marker line is the first line that contains the text.
extern const QString TitleMarker;        // "[Ehrenblatt]", placeholder in the title line
extern const QString RaceMarker;         // "<!--[BlockRepeat]-->", begins the part per race
extern const QString AthleteMarker;      // "<!--[LineRepeat]-->", begins the part per athlete
extern const QString AthleteEndMarker;   // "<!--[/LineRepeat]-->", begins the closing part

// ---- Windows-1252 ----

// The code (0..255) of the character in Windows-1252, or -1 when the code page has none.
// The five codes that the code page leaves undefined stand for the control characters of
// the same number, so every byte reads and writes back unchanged.
int Windows1252Code(char32_t character);
QString DecodeWindows1252(const QByteArray &bytes);
// A character that the code page cannot hold becomes its numeric character reference.
QByteArray EncodeWindows1252(const QString &text);

// ---- Template page ----

// Splits the bytes of a template page into lines: at CR, LF or CR LF; a final line break
// adds no empty line; a zero byte ends the text.
QStringList SplitLines(const QByteArray &bytes);
// Reads the template page; raises ELorbeerblatt with a German text when it cannot be read.
QStringList ReadTemplate(const QString &path);
// The German text that names the first missing marker, or an empty text when the page has
// its title line, a race marker after it and an athlete marker from there on.
QString MissingMarker(const QStringList &lines);

// The page as written: Windows-1252 bytes, CR LF after every line.
QByteArray EncodePage(const QStringList &lines);

// ---- Lines of the page ----

// A line being built from a template line. Its conversion for the page turns "&" and the 90
// characters of the page's table into numeric character references of their Windows-1252 code
// (the euro sign "&#8364;"). It remembers which characters came from result values: those are
// text, so "<", ">", the double quote and the apostrophe in them become character references
// too, while the template's own markup stays markup.
class PageLine
{
public:
    explicit PageLine(const QString &templateLine);

    // Replaces the first "[name]" by the value; an empty value empties the whole line.
    // A value marked as markup (the certificate link) is converted like template text.
    void ReplacePlaceholder(const QString &name, const QString &value, bool valueIsMarkup = false);
    // The same, but "[name]" is looked for in the template's own text only, never inside a
    // value put in before: a line without "[name]" stays as it was, whatever the values hold.
    void ReplaceTemplatePlaceholder(const QString &name, const QString &value);

    const QString &Text() const { return m_text; }
    // The line after the character conversion, ready for the page.
    QString Converted() const;
    // The same for a template line without values.
    static QString ConvertedTemplateText(const QString &templateLine);

private:
    void replaceAt(int at, int keySize, const QString &value, bool valueIsMarkup);

    QString m_text;
    QByteArray m_fromValue;   // one flag per character of m_text
};

// The values of one athlete on the page.
struct AthleteEntry
{
    QString platz, leistung, name, vorname, verein, lauf;
    QString ak, akPlatz, startnr;   // AK, AKPlatz and AthleteID
    QString pruefcode;              // the certificate's verification code
    QString pdfLinkTarget;          // the PDF's file name as it stands in the link (URL-encoded)
    QString anzahl;                 // the number of athletes of the race, for its race part
};

// The entry of a results row: its columns, the number of athletes of its race, the link to
// its PDF (the file name as written) and, when the project has a secret, its verification code.
AthleteEntry EntryOf(const ResultRow &row, int raceSize, const QString &pdfFileName, const QByteArray &secret);

// Builds the page from the template lines T into the output lines O, part by part.
// T must have passed MissingMarker.
class PageBuilder
{
public:
    PageBuilder(QStringList &templateLines, QStringList &outputLines);
    // The same into the page's bytes as written (EncodePage of the lines), line by line.
    PageBuilder(QStringList &templateLines, QByteArray &outputBytes);

    // Head, title line (with the event title of the first athlete) and middle part.
    // Afterwards T begins with the race marker line.
    void BeginPage(const QString &wettkampf);
    // The race part when the race changes ("[BlockHeader]", "[Anzahl]"), then the athlete
    // part: "[Pos]", "[Urkunde]", "[Leistung]", "[NameVorname]", "[Verein]", then "[AK]",
    // "[AKPlatz]", "[Startnr]", "[Name]", "[Vorname]", "[Prüfcode]", each replaced in this order. "[Anzahl]"
    // and the five after "[Verein]" are filled only where the template has them, so a
    // template without them gives the page it gave before they existed.
    void AddAthlete(const AthleteEntry &athlete);
    // The same in two steps: the athlete part's lines, which any thread may make once the
    // page is begun (T is only read then), and adding them with the race part before them.
    QStringList AthleteLines(const AthleteEntry &athlete) const;
    void AddAthlete(const AthleteEntry &athlete, QStringList &&athleteLines);
    // For a page of bytes: the athlete part's lines already encoded (EncodePage of AthleteLines),
    // so that the thread that made them encodes them too.
    void AddAthlete(const AthleteEntry &athlete, const QByteArray &encodedAthleteLines);
    // The closing part, from the end marker on (empty when there is none).
    void FinishPage();

    static QString CertificateLink(const QString &pdfLinkTarget);

private:
    void put(const QString &line);
    void beginAthlete(const AthleteEntry &athlete);

    QStringList &m_t;
    QStringList *m_o = nullptr;      // the output as lines, or
    QByteArray *m_bytes = nullptr;   // as the page's bytes
    QString m_previousRace;
    std::pair<int, int> athletePart() const;   // lines of the athlete part in T: first, end

    int m_k = 0;             // after an athlete: index of the end-marker line in T (or T's size)
    int m_athleteEnd = -1;   // the end of the athlete part, once known
};

}   // namespace WebPage
