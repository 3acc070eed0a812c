#pragma once
// Writes imported rows into RaceRecords of a results file in one transaction: the two
// optional columns where missing, all rows deleted when replacing, the rows inserted with
// their text as it is (only a NUL character is dropped), race identifiers where the rows lack
// them, then TagDD and JahrYY through the shared opening steps. The INSERT is prepared once
// and bound again for each row. On any error the transaction is rolled back and the file
// holds what it held before.

#include "store/ResultsStore.h"

#include <QString>
#include <functional>
#include <vector>

class ABSDatabase;

namespace ResultsWriter {

// Computations run on the written rows in the same transaction, given the largest rowid of
// RaceRecords before them; an EABSError raised there rolls the whole import back.
using AfterInsert = std::function<void(ABSDatabase &database, qint64 lastRowBefore)>;

// Empty on success, else the German reason (the engine's text included).
QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int done, int total)> &progress = {}, const AfterInsert &afterInsert = {});

}   // namespace ResultsWriter
