#include "store/ColumnMapping.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ColumnMapping {

namespace {
struct Synonym
{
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

    {"akplatz", ImportField::AKPlatz, 1},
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
};
}   // namespace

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

QVector<ImportField> Guess(const QStringList &header)
{
    struct Candidate
    {
        int rank;
        int column;
        ImportField field;
    };
    std::vector<Candidate> candidates;
    for (int column = 0; column < header.size(); ++column) {
        const QString name = Normalise(header.at(column));
        if (name.isEmpty())
            continue;
        for (const Synonym &synonym : kSynonyms) {
            if (name == QLatin1String(synonym.name))
                candidates.push_back({synonym.rank, column, synonym.field});
        }
    }
    // Best rank first; among equals the column further left.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        return a.rank != b.rank ? a.rank < b.rank : a.column < b.column;
    });
    QVector<ImportField> mapping(header.size(), ImportField::None);
    std::array<bool, ImportFieldCount> taken {};
    for (const Candidate &c : candidates) {
        if (mapping[c.column] != ImportField::None || taken[size_t(ImportFields::Index(c.field))])
            continue;
        mapping[c.column] = c.field;
        taken[size_t(ImportFields::Index(c.field))] = true;
    }
    return mapping;
}

bool Usable(const QVector<ImportField> &mapping)
{
    return mapping.contains(ImportField::Name) || mapping.contains(ImportField::AthleteID);
}

int ColumnOf(const QVector<ImportField> &mapping, ImportField field)
{
    return int(mapping.indexOf(field));
}

}   // namespace ColumnMapping
