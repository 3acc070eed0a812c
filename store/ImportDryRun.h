#pragma once
// A dry run of an import: the file is imported, with every computation asked for, into a
// temporary copy of the results file, and the first rows it wrote are read back as they
// would be stored; the results file itself is not touched.

#include "store/ImportSummary.h"

#include <QString>

struct ImportOptions;

namespace ImportDryRun {

constexpr int ShownRows = 5;

// The summary the import would give, with dryRun set and firstRows filled; error when the
// import would fail or the copy cannot be made.
ImportSummary Run(const ImportOptions &options, const QString &resultsPath);

}   // namespace ImportDryRun
