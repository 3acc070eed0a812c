#pragma once
// Which column of an imported file fills which column of RaceRecords: one table of header
// names (German and English) read without regard to case, spaces, dots, hyphens and
// underscores.

#include "store/ImportField.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace ColumnMapping {

// "AK-Platz" -> "akplatz", "Last name" -> "lastname", "Pl." -> "pl".
QString Normalise(const QString &headerName);

// One field per header column. Each field goes to the column whose name stands best for it
// (net time before gross time, "Nachname" before "Teilnehmer", ...); a column the table does
// not know, or whose field an earlier choice took, is not imported.
QVector<ImportField> Guess(const QStringList &header);

// True when the mapping holds a name or a start number column, which an import needs.
bool Usable(const QVector<ImportField> &mapping);

// The column that fills field, or -1.
int ColumnOf(const QVector<ImportField> &mapping, ImportField field);

}   // namespace ColumnMapping
