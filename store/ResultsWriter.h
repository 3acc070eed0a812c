#pragma once
// Writes imported rows into RaceRecords of a results file in one transaction: the two
// optional columns where missing, all rows deleted when replacing, the rows inserted with
// their text as it is, race identifiers where the rows lack them, then TagDD and JahrYY
// through the shared opening steps. On any error the transaction is rolled back and the file
// holds what it held before.

#include "store/ResultsStore.h"

#include <QString>
#include <functional>

class ABSDatabase;
#include <vector>

namespace ResultsWriter {

// Computations run on the written rows in the same transaction, given the largest rowid of
// RaceRecords before them; an EABSError raised there rolls the whole import back.
using AfterInsert = std::function<void(ABSDatabase &database, qint64 lastRowBefore)>;

// Empty on success, else the German reason (the engine's text included).
QString Write(const QString &resultsPath, std::vector<RaceRecords::RowValues> &rows, bool replace,
              const std::function<void(int done, int total)> &progress = {}, const AfterInsert &afterInsert = {});

// The INSERT of RaceRecords::InsertStatement for rows [first, first + count), one values list
// per row, each value written as a literal that keeps every character (double quotes and
// backslashes too; a NUL is dropped).
QString InsertKeepingText(const std::vector<RaceRecords::RowValues> &rows, size_t first, size_t count);

// Rows per INSERT: one statement for many rows spares the per-statement work of the seam.
constexpr size_t RowsPerStatement = 100;

}   // namespace ResultsWriter
