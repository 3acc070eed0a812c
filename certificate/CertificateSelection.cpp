/*
 * Builds selections from start numbers or row ids and tests given values against them.
 * SameAthleteId compares the keys made by AthleteIdKey, so a hash lookup and a direct comparison
 * give the same answer. MatchesValues covers start number and race, StillAsSeen covers rows picked
 * by id, and neither reads a database.
 */
#include "certificate/CertificateSelection.h"

#include <algorithm>

namespace {

// A start number written as digits only, or -1.
qint64 numberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong reads "+7" as 7, so the sign is ruled out here. Digits too long for qint64 fail
    // to parse and also give -1, which leaves them to be compared as text.
    return ok && value >= 0 && !text.startsWith(QLatin1Char('+')) ? value : -1;
}

}   // namespace

CertificateSelection CertificateSelection::Athletes(const QStringList &athleteIds)
{
    CertificateSelection selection;
    selection.AthleteIds = athleteIds;
    return selection;
}

CertificateSelection CertificateSelection::Rows(const QList<qint64> &rowIds)
{
    CertificateSelection selection;
    selection.RowIds = rowIds;
    return selection;
}

CertificateSelection CertificateSelection::Rows(const QHash<qint64, SeenRow> &seenRows)
{
    CertificateSelection selection;
    selection.RowIds = seenRows.keys();
    selection.SeenRows = seenRows;
    return selection;
}

bool CertificateSelection::StillAsSeen(qint64 rowId, const SeenRow &now) const
{
    const auto seen = SeenRows.constFind(rowId);
    if (seen == SeenRows.constEnd())
        return true;
    return seen->athleteId == now.athleteId && seen->name == now.name && seen->vorname == now.vorname
        && seen->lauf == now.lauf;
}

bool CertificateSelection::SameAthleteId(const QString &a, const QString &b)
{
    const QString key = AthleteIdKey(a);
    // Two blank start numbers share the empty key but must not count as equal.
    return !key.isEmpty() && key == AthleteIdKey(b);
}

QString CertificateSelection::AthleteIdKey(const QString &athleteId)
{
    const QString text = athleteId.trimmed();
    if (text.isEmpty())
        return QString();
    const qint64 number = numberOf(text);
    // "007" and "7" both become "#7", "7a" becomes "$7a". The prefixes keep a start number written
    // as "#7" (key "$#7") apart from the number 7.
    return number >= 0 ? QLatin1Char('#') + QString::number(number) : QLatin1Char('$') + text;
}

bool CertificateSelection::SameRace(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool CertificateSelection::MatchesValues(const QString &athleteId, const QString &lauf) const
{
    // An empty list sets no condition.
    if (!AthleteIds.isEmpty() && std::none_of(AthleteIds.begin(), AthleteIds.end(), [&](const QString &wanted) {
            return SameAthleteId(wanted, athleteId);
        }))
        return false;
    if (!Races.isEmpty()
        && std::none_of(Races.begin(), Races.end(), [&](const QString &wanted) { return SameRace(wanted, lauf); }))
        return false;
    return true;
}

QString CertificateSelection::AthleteMissingText(const QString &athleteId)
{
    return QStringLiteral("Startnummer %1 ist nicht in den Ergebnissen.").arg(athleteId.trimmed());
}

QString CertificateSelection::RaceMissingText(const QString &race)
{
    return QStringLiteral("Der Lauf \"%1\" ist nicht in den Ergebnissen.").arg(race.trimmed());
}
