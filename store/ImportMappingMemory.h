#pragma once
// The column mapping chosen for a header, remembered in the settings (group "Import" of the
// program's settings) for the next file with the same header.

#include "store/ImportField.h"

#include <QStringList>
#include <QVector>

namespace ImportMappingMemory {

// The mapping remembered for this header (names compared as ColumnMapping::Normalise reads
// them); empty when there is none or it no longer fits the header.
QVector<ImportField> Recall(const QStringList &header);
// Remembers mapping for header; an error of the settings store is ignored (the mapping is
// only a convenience).
void Remember(const QStringList &header, const QVector<ImportField> &mapping);

}   // namespace ImportMappingMemory
