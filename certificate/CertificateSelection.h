#pragma once
// Which athletes a print run, a PDF output or a web export covers: every row of the results,
// or the rows chosen by start number (AthleteID), by race (Lauf) or as rows of the table
// (rowid, as the results window names them). Kinds given together all have to hold: start
// number 7 in the race "10 km" is the one row of 7 in that race.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CertificateSelection
{
public:
    QStringList AthleteIds;   // any of these start numbers
    QStringList Races;        // in any of these races
    QList<qint64> RowIds;     // any of these rows of RaceRecords

    // What the chooser saw in a row chosen by rowid.
    struct SeenRow
    {
        QString athleteId, name, vorname, lauf;
    };
    // The rows chosen by rowid as the chooser saw them. Once another program has replaced the
    // table, a rowid may name another athlete: a row that holds another start number, name or
    // race now is not taken for the one chosen. A rowid without an entry is taken as it is.
    QHash<qint64, SeenRow> SeenRows;

    static CertificateSelection Athletes(const QStringList &athleteIds);
    static CertificateSelection Rows(const QList<qint64> &rowIds);
    static CertificateSelection Rows(const QHash<qint64, SeenRow> &seenRows);

    // No kind given: every row.
    bool WholeTable() const { return AthleteIds.isEmpty() && Races.isEmpty() && RowIds.isEmpty(); }

    // Whether a row with these values is chosen by start number and race (row ids aside).
    bool MatchesValues(const QString &athleteId, const QString &lauf) const;
    // Whether the row rowId, holding these values now, is still the row its chooser saw.
    bool StillAsSeen(qint64 rowId, const SeenRow &now) const;

    // Start numbers are compared without surrounding spaces; numbers also by value ("007" is 7).
    static bool SameAthleteId(const QString &a, const QString &b);
    // A text that two start numbers share exactly when SameAthleteId holds for them, for
    // finding one among many by hash; empty for a start number that is only spaces.
    static QString AthleteIdKey(const QString &athleteId);
    // Race names are compared without surrounding spaces and without regard to letter case.
    static bool SameRace(const QString &a, const QString &b);

    // The messages for the start numbers and races that no row holds: "Startnummer 123 ist
    // nicht in den Ergebnissen."
    static QString AthleteMissingText(const QString &athleteId);
    static QString RaceMissingText(const QString &race);
};
