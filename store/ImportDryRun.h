#pragma once
// A dry run of an import: the rows are written, with every computation the import asks for,
// into a temporary copy of the results file, and the first of them are read back as they
// would be stored; the results file itself is not touched.

#include "store/ImportSummary.h"
#include "store/ResultsStore.h"

#include <QString>
#include <vector>

struct ImportOptions;

namespace ImportDryRun {

constexpr int ShownRows = 5;

// summary as the import filled it so far; returns it with imported, dryRun and firstRows set
// (or error, when the copy cannot be written).
ImportSummary Run(const ImportOptions &options, const QString &resultsPath, std::vector<RaceRecords::RowValues> rows,
                  ImportSummary summary);

}   // namespace ImportDryRun
