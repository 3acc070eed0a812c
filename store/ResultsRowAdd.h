#pragma once
// A row added to RaceRecords for a finisher the timing export left out: it belongs to an
// existing race and takes from a row of that race everything that is not the athlete's own
// (RaceID, Lauf, the event's name, place and date ...), so that its certificate prints like
// the others once name, time and place are typed in.

#include <QString>

namespace ResultsRowAdd {

// Adds the row in one transaction, with the columns of the first row whose RaceID and Lauf are
// these, and returns its rowid. Raises EABSError (a German text) when the file cannot be
// written or holds no row of that race; nothing is written then.
qint64 AddToRace(const QString &path, const QString &raceId, const QString &lauf);

}   // namespace ResultsRowAdd
