#pragma once
// Race identifiers for imported rows whose file gives none: one per distinct race name in
// the order of first appearance ("R01", "R02", ...). Races the results file already holds
// keep their identifier, and new ones take numbers after those in use, so rows added to a
// file never share an identifier with another race.

#include <QHash>
#include <QString>

class RaceIdAssigner
{
public:
    // A race of the results file and its identifier.
    void Know(const QString &race, const QString &raceId);
    // The identifier of race: known, or the next free "Rnn".
    QString For(const QString &race);

private:
    QHash<QString, QString> m_ids;
    int m_highest = 0;   // highest n of the "Rnn" in use
};
