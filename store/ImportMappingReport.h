#pragma once
// The column mapping of an import as the summary tells it: which file column fills each
// field (and which column lost the field to it), the columns set by header on the command
// line, and the warnings a header gives: no place and no time column, and columns that look
// like a place, a time or a name but are not imported.

#include "store/ImportField.h"
#include "store/ImportSummary.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>
#include <vector>

namespace ImportMappingReport {

// Sets the columns named in overrides (header as written or as ColumnMapping::Normalise reads
// it; None skips the column) in mapping; a field set so leaves the column that had it. Empty
// on success, else the German reason naming the header the file does not hold.
QString ApplyOverrides(const QStringList &header, const std::vector<std::pair<QString, ImportField>> &overrides,
                       QVector<ImportField> &mapping);

// Fills summary.columns and adds the warnings of the header; a column that overrides skip
// on purpose is not warned about.
void Describe(const QStringList &header, const QVector<ImportField> &mapping,
              const std::vector<std::pair<QString, ImportField>> &overrides, ImportSummary &summary);

}   // namespace ImportMappingReport
