#pragma once
// Values an import computes in the results file after its rows are written, in the import's
// transaction, over the rows of this import (those after lastRowBefore): the place from the
// time within each race, equal times sharing the place, and the age-class place from the
// place within each race and age class, equal places sharing the rank (1, 1, 3). One query
// reads the rows back, the ranks are sorted out here and one UPDATE over the rows writes both
// values where they changed, taking them from functions of the connection (SQLite's window
// functions took several times as long, an UPDATE per row twice as long). Only rows without
// a value get one; rows without a time (or a place) get none.

#include "store/ResultsWriter.h"

#include <QStringList>
#include <QtGlobal>
#include <vector>

class ABSDatabase;
struct ImportOptions;

namespace ImportComputations {

// The largest rowid of RaceRecords before the import's rows (0 when empty).
qint64 LastRowId(ABSDatabase &database);

// Places from times (fromTime) first, then age-class places from the places. Raises
// EABSError on an engine error (the caller rolls the transaction back).
void ComputePlaces(ABSDatabase &database, qint64 lastRowBefore, bool fromTime, bool ageClassPlaces);

// The computations options ask for, places from times before age-class places; empty when
// none is asked for.
ResultsWriter::AfterInsert For(const ImportOptions &options);

// Up to count rows after lastRowBefore, the stored fields RaceID .. Datum of each.
std::vector<QStringList> RowsAfter(ABSDatabase &database, qint64 lastRowBefore, int count);

}   // namespace ImportComputations
