/*
 * Matches the header names of an imported table to import fields by rank. Each header yields
 * candidates, from its whole normalised name or, when the table lacks that, from its main words.
 * Analyse sorts the candidates of all columns together and hands out fields in that order, so a
 * better name wins wherever its column stands. A field goes to at most one column and a column
 * gets at most one field; columns left with nothing are reported beside the mapping. The other
 * functions query a finished mapping or a single header and keep no state between calls.
 */
#include "store/ColumnMapping.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <vector>

namespace ColumnMapping {

namespace {

struct Synonym
{
    // Compared exactly with the output of Normalise, and read as Latin-1: an entry with a capital,
    // blank, dot, hyphen or underscore could never match, and a UTF-8 umlaut would be misread.
    const char *name;   // normalised
    ImportField field;
    int rank;   // lower stands better for the field; a name may serve two fields
};

// The one table of header names. RaceRecords' own column names are in it too, so that a
// table exported from a results file reads back as it was.
constexpr Synonym kSynonyms[] = {
    {"raceid", ImportField::RaceID, 1},
    {"laufnr", ImportField::RaceID, 1},
    {"laufnummer", ImportField::RaceID, 1},
    {"wettbewerbsnummer", ImportField::RaceID, 1},
    {"wettbewerbsnr", ImportField::RaceID, 1},
    {"raceno", ImportField::RaceID, 2},

    {"athleteid", ImportField::AthleteID, 1},
    {"startnummer", ImportField::AthleteID, 1},
    {"startnr", ImportField::AthleteID, 1},
    {"stnr", ImportField::AthleteID, 1},
    {"bib", ImportField::AthleteID, 1},
    {"bibnumber", ImportField::AthleteID, 1},
    {"bibno", ImportField::AthleteID, 1},
    {"startno", ImportField::AthleteID, 1},
    {"nr", ImportField::AthleteID, 2},
    {"nummer", ImportField::AthleteID, 3},

    {"nachname", ImportField::Name, 1},
    {"familienname", ImportField::Name, 1},
    {"lastname", ImportField::Name, 1},
    {"surname", ImportField::Name, 1},
    {"familyname", ImportField::Name, 1},
    {"name", ImportField::Name, 2},
    {"teilnehmer", ImportField::Name, 3},
    {"starter", ImportField::Name, 3},
    {"athlet", ImportField::Name, 3},
    {"athlete", ImportField::Name, 3},

    {"vorname", ImportField::Vorname, 1},
    {"firstname", ImportField::Vorname, 1},
    {"givenname", ImportField::Vorname, 1},

    {"verein", ImportField::Verein, 1},
    {"club", ImportField::Verein, 1},
    {"team", ImportField::Verein, 1},
    {"mannschaft", ImportField::Verein, 1},
    {"vereinteam", ImportField::Verein, 2},
    {"vereinsname", ImportField::Verein, 1},
    {"clubname", ImportField::Verein, 1},

    {"lauf", ImportField::Lauf, 1},
    {"wettbewerb", ImportField::Lauf, 1},
    {"race", ImportField::Lauf, 1},
    {"contest", ImportField::Lauf, 1},
    {"bewerb", ImportField::Lauf, 2},
    {"strecke", ImportField::Lauf, 3},
    {"distance", ImportField::Lauf, 3},
    {"distanz", ImportField::Lauf, 3},

    {"wbtitel", ImportField::WbTitel, 1},

    // A distance column beside a race column keeps the distance.
    {"strecke", ImportField::Strecke, 4},
    {"distance", ImportField::Strecke, 4},
    {"distanz", ImportField::Strecke, 4},

    {"ak", ImportField::AK, 1},
    {"altersklasse", ImportField::AK, 1},
    {"agegroup", ImportField::AK, 1},
    {"klasse", ImportField::AK, 2},
    {"kategorie", ImportField::AK, 2},
    {"category", ImportField::AK, 2},

    // Net time before gross time where both exist.
    {"nettozeit", ImportField::Leistung, 1},
    {"nettime", ImportField::Leistung, 1},
    {"chipzeit", ImportField::Leistung, 1},
    {"chiptime", ImportField::Leistung, 1},
    {"zeit", ImportField::Leistung, 2},
    {"laufzeit", ImportField::Leistung, 2},
    {"endzeit", ImportField::Leistung, 2},
    {"time", ImportField::Leistung, 2},
    {"ergebnis", ImportField::Leistung, 3},
    {"leistung", ImportField::Leistung, 3},
    {"result", ImportField::Leistung, 3},
    {"bruttozeit", ImportField::Leistung, 5},
    {"grosstime", ImportField::Leistung, 5},
    {"guntime", ImportField::Leistung, 5},

    {"platz", ImportField::Platz, 1},
    {"pl", ImportField::Platz, 1},
    {"rang", ImportField::Platz, 1},
    {"rank", ImportField::Platz, 1},
    {"pos", ImportField::Platz, 1},
    {"position", ImportField::Platz, 1},
    {"place", ImportField::Platz, 1},
    {"gesamtplatz", ImportField::Platz, 1},
    {"platzgesamt", ImportField::Platz, 1},
    {"gesamtrang", ImportField::Platz, 1},
    {"platzierung", ImportField::Platz, 1},
    {"overallplace", ImportField::Platz, 1},
    {"overallrank", ImportField::Platz, 1},

    {"akplatz", ImportField::AKPlatz, 1},
    {"platzinak", ImportField::AKPlatz, 1},
    {"akplatzierung", ImportField::AKPlatz, 1},
    {"agplatz", ImportField::AKPlatz, 1},
    {"agrank", ImportField::AKPlatz, 1},
    {"klassenrang", ImportField::AKPlatz, 1},
    {"kategorieplatz", ImportField::AKPlatz, 1},
    {"akpl", ImportField::AKPlatz, 1},
    {"platzak", ImportField::AKPlatz, 1},
    {"klassenplatz", ImportField::AKPlatz, 1},
    {"categoryrank", ImportField::AKPlatz, 1},
    {"akrang", ImportField::AKPlatz, 1},
    {"rangak", ImportField::AKPlatz, 1},
    {"agegrouprank", ImportField::AKPlatz, 1},

    {"wettkampf", ImportField::Wettkampf, 1},
    {"veranstaltung", ImportField::Wettkampf, 1},
    {"event", ImportField::Wettkampf, 1},

    {"ort", ImportField::Ort, 1},
    {"veranstaltungsort", ImportField::Ort, 1},
    {"venue", ImportField::Ort, 1},
    {"location", ImportField::Ort, 1},

    {"datum", ImportField::Datum, 1},
    {"date", ImportField::Datum, 1},

    {"geschlecht", ImportField::Geschlecht, 1},
    {"sex", ImportField::Geschlecht, 1},
    {"gender", ImportField::Geschlecht, 1},
    {"m/w", ImportField::Geschlecht, 1},
    {"w/m", ImportField::Geschlecht, 1},
    {"mw", ImportField::Geschlecht, 1},

    {"jahrgang", ImportField::Jahrgang, 1},
    {"jg", ImportField::Jahrgang, 1},
    {"geb", ImportField::Jahrgang, 1},
    {"gebjahr", ImportField::Jahrgang, 1},
    {"geburtsjahr", ImportField::Jahrgang, 1},
    {"geburtsdatum", ImportField::Jahrgang, 1},
    {"gebdatum", ImportField::Jahrgang, 1},
    {"yearofbirth", ImportField::Jahrgang, 1},
    {"yob", ImportField::Jahrgang, 1},
    {"birthyear", ImportField::Jahrgang, 1},
    {"dateofbirth", ImportField::Jahrgang, 1},
    {"birthdate", ImportField::Jahrgang, 1},
    {"dob", ImportField::Jahrgang, 1},
};

// Words that qualify a header's main words without changing its field ("Platz gesamt",
// "Position overall", "Zeit in h") and units written after it.
constexpr const char *kQualifierWords[] = {
    "gesamt", "overall", "total",    "insgesamt", "all",   "in",    "h",      "min", "s",     "sec",  "std",
    "km",     "m",       "hh:mm:ss", "h:mm:ss",   "mm:ss", "netto", "brutto", "net", "gross", "chip", "gun",
};

// Qualifiers that name the age class: a place column so qualified is the age-class place.
constexpr const char *kAgeClassQualifiers[] = {
    "ak", "ag", "klasse", "kategorie", "category", "altersklasse", "agegroup",
};

// Qualifiers that say which of two times a time column holds.
constexpr const char *kNetQualifiers[] = {"netto", "net", "chip", "nettozeit", "chipzeit"};
constexpr const char *kGrossQualifiers[] = {"brutto", "gross", "gun", "bruttozeit"};

// Exact match against a word list of whatever length; word must be normalised already. An entry
// with colons such as "hh:mm:ss" can match only as a trailing main word, because splitQualifiers
// cuts bracketed text at colons.
template <typename List> bool oneOf(const QString &word, const List &list)
{
    for (const char *entry : list) {
        if (word == QLatin1String(entry))
            return true;
    }
    return false;
}

// A header split into its main words and the qualifiers set aside: the text after a slash,
// in parentheses or brackets, and trailing qualifier words and units.
struct HeaderWords
{
    QString main;             // normalised
    QStringList qualifiers;   // normalised, one per word
};

// Works in two passes: characters are first sorted into main text and text set aside, then
// qualifier words are taken off the end of the main text. "Zeit netto (h:mm:ss)" gives main "zeit"
// and the qualifiers "h", "mm", "ss" and "netto". Qualifiers from the set-aside text are kept even
// when no list knows them.
HeaderWords splitQualifiers(const QString &header)
{
    HeaderWords words;
    QString main;
    QString aside;
    int depth = 0;
    bool afterSlash = false;
    for (const QChar c : header) {
        if (c == u'(' || c == u'[') {
            ++depth;
            // The blank keeps words from neighbouring brackets apart; without it "(AG)[h]" would
            // become one word.
            aside += u' ';
        } else if (c == u')' || c == u']') {
            // A stray closing bracket must not push the depth below zero, or the next opening one
            // would only bring it back to zero and its content would count as main text.
            depth = qMax(0, depth - 1);
            aside += u' ';
        } else if (depth > 0 || afterSlash) {
            aside += c;
        } else if (c == u'/') {
            // Stays set to the end of the header, so everything behind the first slash outside
            // brackets is set aside. A slash inside brackets is caught by the branch above and
            // kept as text.
            afterSlash = true;
            aside += u' ';
        } else {
            main += c;
        }
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,;:+]+"));
    for (const QString &word : aside.split(separators, Qt::SkipEmptyParts)) {
        const QString normalised = Normalise(word);
        if (!normalised.isEmpty())
            words.qualifiers << normalised;
    }
    QStringList mainWords = main.split(QRegularExpression(QStringLiteral("[\\s_]+")), Qt::SkipEmptyParts);
    // Trailing qualifier words and units go, the last first ("Platz in AK", "Position overall").
    while (mainWords.size() > 1) {
        // The loop leaves at least one word, so a header made of qualifiers alone, such as "Netto
        // Gesamt", still has the main word "netto".
        const QString last = Normalise(mainWords.last());
        if (!oneOf(last, kQualifierWords) && !oneOf(last, kAgeClassQualifiers))
            break;
        words.qualifiers << last;
        mainWords.removeLast();
    }
    // Joined without a blank because the table's names have none: "Last name [x]" ends as
    // "lastname".
    words.main = Normalise(mainWords.join(QString()));
    return words;
}

// One possible pairing of a column with a field. The rank is on a doubled scale, 2 * rank for a
// whole name and 2 * rank + 1 for main words, so it can't be compared with Synonym::rank directly.
struct Candidate
{
    int rank;
    int column;
    ImportField field;
};

// The candidates of one column: its whole name first; only when that is unknown, its main
// words with the qualifiers set aside, which stand a little lower than a whole name.
void addCandidates(std::vector<Candidate> &candidates, const QString &header, int column)
{
    const QString whole = Normalise(header);
    if (whole.isEmpty())
        return;
    bool found = false;
    for (const Synonym &synonym : kSynonyms) {
        if (whole == QLatin1String(synonym.name)) {
            // The search goes on after a hit, since a name may have several rows: "Strecke"
            // becomes a candidate for Lauf at 6 and for Strecke at 8, and Analyse settles which
            // one it gets.
            candidates.push_back({2 * synonym.rank, column, synonym.field});
            found = true;
        }
    }
    if (found)
        return;
    const HeaderWords words = splitQualifiers(header);
    // Main words equal to the whole name were already looked up in vain above. They are empty when
    // the header is all brackets, as in "(AK)"; such a column gets no candidate.
    if (words.main.isEmpty() || words.main == whole)
        return;
    bool ageClass = false;
    bool net = false;
    bool gross = false;
    for (const QString &qualifier : words.qualifiers) {
        ageClass = ageClass || oneOf(qualifier, kAgeClassQualifiers);
        net = net || oneOf(qualifier, kNetQualifiers);
        gross = gross || oneOf(qualifier, kGrossQualifiers);
    }
    for (const Synonym &synonym : kSynonyms) {
        if (words.main != QLatin1String(synonym.name))
            continue;
        ImportField field = synonym.field;
        int rank = synonym.rank;
        // "Rank (AG)" thus competes for the age-class place and leaves the overall place to a
        // plain "Rank" beside it.
        if (field == ImportField::Platz && ageClass)
            field = ImportField::AKPlatz;
        // The qualifier replaces the table's rank rather than shifting it, so "Ergebnis (netto)"
        // moves from 3 to 1 and "Zeit (brutto)" from 2 to 5. When both kinds of qualifier are
        // present, net decides.
        if (field == ImportField::Leistung && net)
            rank = 1;
        else if (field == ImportField::Leistung && gross)
            rank = 5;
        // The odd value falls between two whole-name ranks: "Zeit (netto)" gets 3, behind
        // "Nettozeit" with 2 but ahead of plain "Zeit" with 4.
        candidates.push_back({2 * rank + 1, column, field});
    }
}
}   // namespace

// Slashes, colons and brackets stay, which is why the table can hold "m/w" and why "Zeit [h]" is
// not found as a whole name. The byte order mark is dropped because it can cling to the first
// header of a file. A header of dropped characters alone gives an empty string.
QString Normalise(const QString &headerName)
{
    QString out;
    out.reserve(headerName.size());
    for (const QChar c : headerName) {
        if (c.isSpace() || c == u'.' || c == u'-' || c == u'_' || c == QChar(0xFEFF))
            continue;
        out += c.toLower();
    }
    return out;
}

// A greedy choice: each candidate in sorted order is granted if both its column and its field are
// still free. With the headers "Lauf" and "Strecke", the first takes Lauf at 2; the second is
// refused Lauf at 6 and then gets Strecke at 8. Standing alone, "Strecke" would fill Lauf.
MappingGuess Analyse(const QStringList &header)
{
    std::vector<Candidate> candidates;
    for (int column = 0; column < header.size(); ++column)
        addCandidates(candidates, header.at(column), column);
    // Best rank first; among equals the column further left.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        // Candidates of one column with equal rank compare as equal, so the stable sort leaves
        // them in table order and the result is the same on each run.
        return a.rank != b.rank ? a.rank < b.rank : a.column < b.column;
    });
    MappingGuess guess;
    guess.mapping = QVector<ImportField>(header.size(), ImportField::None);
    std::array<int, ImportFieldCount> takenBy {};
    // Column 0 is a valid owner, so the zeros from the initialisation would mark each field as
    // taken; -1 means free.
    takenBy.fill(-1);
    for (const Candidate &c : candidates) {
        // A reference, so that setting owner below records the grant for the candidates that
        // follow.
        int &owner = takenBy[size_t(ImportFields::Index(c.field))];
        if (guess.mapping[c.column] != ImportField::None || owner >= 0)
            continue;
        guess.mapping[c.column] = c.field;
        owner = c.column;
    }
    // Columns that wanted a field another column took, and got none.
    for (const Candidate &c : candidates) {
        // For a column still without a field, this is a real column number: its candidates can
        // only have been refused because their fields were taken.
        const int owner = takenBy[size_t(ImportFields::Index(c.field))];
        if (guess.mapping[c.column] != ImportField::None || owner == c.column)
            continue;
        // Keeps one entry per column, for the field it stood best for, since candidates still come
        // in rank order. "Nettozeit" and "Bruttozeit" in columns 0 and 1 yield one entry:
        // Leistung, chosen column 0, column 1.
        const bool known = std::any_of(guess.passedOver.begin(), guess.passedOver.end(),
                                       [&c](const PassedOver &p) { return p.column == c.column; });
        if (!known)
            guess.passedOver.push_back({c.field, owner, c.column});
    }
    return guess;
}

QVector<ImportField> Guess(const QStringList &header)
{
    return Analyse(header).mapping;
}

// Searches for parts anywhere in the normalised name and ignores the synonym table. The exclusions
// must be tested first, because "Zwischenzeit" also contains "zeit".
bool LooksLikePlaceTimeOrName(const QString &header)
{
    static const char *const kParts[] = {"platz", "rang", "rank", "place", "zeit", "time", "name"};
    // Split times and gaps are times by name, yet no column a certificate needs.
    static const char *const kNotMeant[] = {"zwischen", "split", "rückstand", "abstand", "gap"};
    const QString name = Normalise(header);
    for (const char *part : kNotMeant) {
        // Decoded as UTF-8 for the umlaut in "rückstand"; read as Latin-1 it would not match. The
        // other list is plain ASCII.
        if (name.contains(QString::fromUtf8(part)))
            return false;
    }
    for (const char *part : kParts) {
        if (name.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

bool Usable(const QVector<ImportField> &mapping)
{
    // A first name column alone is not enough.
    return mapping.contains(ImportField::Name) || mapping.contains(ImportField::AthleteID);
}

int ColumnOf(const QVector<ImportField> &mapping, ImportField field)
{
    // Finds the leftmost match, which in a mapping from Analyse is the only one for a real field;
    // asking for None gives the first unmapped column.
    return int(mapping.indexOf(field));
}

}   // namespace ColumnMapping
