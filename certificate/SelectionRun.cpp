/*
 * Turns a selection of row ids, start numbers and races into the list of rows to print, in the
 * order of the open results query. Resolve first reads the chosen row ids through a query of its
 * own and counts them by their values, then walks the results once, filtering rows and noting
 * which numbers and races occur. Whatever was not found is collected as messages and thrown
 * together, so a run gets either its full list or none.
 */
#include "certificate/SelectionRun.h"

#include "store/AbsDatabase.h"
#include "store/Errors.h"
#include "store/ResultsStore.h"

#include <QHash>
#include <QSet>

namespace {

QString field(const ABSQuery &query, const QString &name)
{
    return query.FieldByName(name).AsString();
}

// The values of a row that tell it from the others (the columns an intake row fills).
QString identityOf(const ABSQuery &query)
{
    QString identity;
    for (const QString &column : RaceRecords::InsertColumns()) {
        identity += field(query, column);
        // The separator keeps neighbouring columns apart: without it "ab", "c" and "a", "bc" would
        // give the same identity.
        identity += QChar(0x1F);
    }
    return identity;
}

}   // namespace

SelectionRun::SelectionRun(CertificateSelection selection, Output output)
    : m_selection(std::move(selection)), m_output(output)
{}

void SelectionRun::Resolve(ABSQuery &results)
{
    m_rows.clear();
    const CertificateSelection &s = m_selection;
    QStringList missing;

    // Rows named by rowid are looked up by their values, which are then found again in the
    // print order: a tie in the order never decides which row is printed, and a row that
    // another program has changed since it was chosen is not taken for it. A rowid that now
    // names another athlete than the chooser saw counts as gone.
    QHash<QString, int> wantedRows;
    if (!s.RowIds.isEmpty()) {
        // Duplicates go first, because the number gone is a difference: ids 7, 7, 9 with only 7
        // found give 2 - 1 = 1 gone.
        const QSet<qint64> unique(s.RowIds.begin(), s.RowIds.end());
        ABSQuery rows(results.Database());
        rows.SetSQL({RaceRecords::RowsByIdQuery(QList<qint64>(unique.begin(), unique.end()))});
        rows.Open();
        int found = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const CertificateSelection::SeenRow now {
                field(rows, QStringLiteral("AthleteID")), field(rows, QStringLiteral("Name")),
                field(rows, QStringLiteral("Vorname")), field(rows, QStringLiteral("Lauf"))};
            if (!s.StillAsSeen(field(rows, QStringLiteral("RowId")).toLongLong(), now))
                continue;
            // A count, not a mere mark: two chosen rows with identical values must both be
            // printed.
            ++wantedRows[identityOf(rows)];
            ++found;
        }
        const int gone = int(unique.size()) - found;
        if (gone == 1)
            missing << QStringLiteral("Eine der gewählten Zeilen ist nicht mehr in den Ergebnissen.");
        else if (gone > 1)
            missing << QStringLiteral("%1 der gewählten Zeilen sind nicht mehr in den Ergebnissen.").arg(gone);
    }

    // Two flags for each start number, since the message differs between a number absent from the
    // table and one present only in rows the selection leaves out.
    std::vector<bool> athleteInTable(size_t(s.AthleteIds.size())), athleteChosen(size_t(s.AthleteIds.size()));
    std::vector<bool> raceInTable(size_t(s.Races.size()));
    const QString athleteColumn = QStringLiteral("AthleteID"), raceColumn = QStringLiteral("Lauf");
    for (results.First(); !results.Eof(); results.Next()) {
        const QString athleteId = field(results, athleteColumn);
        const QString lauf = field(results, raceColumn);
        // Noted before any filtering, so that a race whose rows are all filtered out is not
        // reported as missing from the results.
        for (int i = 0; i < s.AthleteIds.size(); ++i)
            if (CertificateSelection::SameAthleteId(s.AthleteIds[i], athleteId))
                athleteInTable[size_t(i)] = true;
        for (int i = 0; i < s.Races.size(); ++i)
            if (CertificateSelection::SameRace(s.Races[i], lauf))
                raceInTable[size_t(i)] = true;
        if (!s.MatchesValues(athleteId, lauf))
            continue;
        if (!s.RowIds.isEmpty()) {
            const auto wanted = wantedRows.find(identityOf(results));
            if (wanted == wantedRows.end() || *wanted == 0)
                continue;
            // Each match uses up one wanted row: of three equal rows with two chosen, the first
            // two in print order are taken and the third is skipped.
            --*wanted;
        }
        for (int i = 0; i < s.AthleteIds.size(); ++i)
            if (CertificateSelection::SameAthleteId(s.AthleteIds[i], athleteId))
                athleteChosen[size_t(i)] = true;
        m_rows.push_back({results.RecNo(), field(results, QStringLiteral("RaceID")), athleteId,
                          field(results, QStringLiteral("Name")), field(results, QStringLiteral("Vorname")), lauf});
    }
    // Rewinds before anything can be thrown below, so the query stands on its first row on failure
    // too.
    results.First();

    QSet<QString> told;
    for (int i = 0; i < s.AthleteIds.size(); ++i) {
        // Compared trimmed, so "12" and " 12 " in the selection give one message.
        if (athleteChosen[size_t(i)] || told.contains(s.AthleteIds[i].trimmed()))
            continue;
        told.insert(s.AthleteIds[i].trimmed());
        missing << (athleteInTable[size_t(i)]
                        ? QStringLiteral("Startnummer %1 ist in den gewählten Läufen nicht in den Ergebnissen.")
                              .arg(s.AthleteIds[i].trimmed())
                        : CertificateSelection::AthleteMissingText(s.AthleteIds[i]));
    }
    for (int i = 0; i < s.Races.size(); ++i)
        if (!raceInTable[size_t(i)])
            missing << CertificateSelection::RaceMissingText(s.Races[i]);
    // Reached when no single id, number or race is to blame but no row is left, such as an empty
    // table with a selection that lists nothing.
    if (missing.isEmpty() && m_rows.empty())
        missing << (results.RecordCount() == 0
                        ? QStringLiteral("Die Ergebnisse enthalten keine Teilnehmer.")
                        : QStringLiteral("Keiner der gewählten Teilnehmer ist in den Ergebnissen."));
    if (!missing.isEmpty()) {
        // One missing entry discards the rows already found, so a caller that catches the error
        // cannot print part of the selection.
        m_rows.clear();
        throw ELorbeerblatt(missing.join(QLatin1Char('\n')));
    }
}
