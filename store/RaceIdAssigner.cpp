/*
 * Keeps one identifier per race: Know takes in existing ones, For returns them or makes the next
 * above the highest number seen. Existing identifiers must be made known first, or For may hand
 * out a number already in use.
 */
#include "store/RaceIdAssigner.h"

namespace {
// n of "Rnn" (any number of digits), 0 for other identifiers.
int numberOf(const QString &raceId)
{
    if (raceId.size() < 2 || (raceId.at(0) != u'R' && raceId.at(0) != u'r'))
        return 0;
    bool ok = false;
    const int n = raceId.mid(1).toInt(&ok);
    return ok && n > 0 ? n : 0;
}
}   // namespace

void RaceIdAssigner::Know(const QString &race, const QString &raceId)
{
    if (raceId.isEmpty())
        return;
    // Raised even when the race already has an identifier, so that the number of a second one is
    // not given out again.
    m_highest = qMax(m_highest, numberOf(raceId));
    if (!m_ids.contains(race))
        m_ids.insert(race, raceId);
}

QString RaceIdAssigner::For(const QString &race)
{
    const auto found = m_ids.constFind(race);
    if (found != m_ids.constEnd())
        return *found;
    // Two digits are the minimum: R07 is followed by R08, R99 by R100.
    const QString id = QStringLiteral("R%1").arg(++m_highest, 2, 10, QLatin1Char('0'));
    m_ids.insert(race, id);
    return id;
}
