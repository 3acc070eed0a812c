#pragma once
// Which column of an imported file fills which column of RaceRecords: one table of header
// names (German and English) read without regard to case, spaces, dots, hyphens and
// underscores. A header the table does not know whole is read by its main words, with the
// qualifiers set aside: the text after a slash or in brackets, trailing words such as
// "gesamt" or "overall" and units ("Platz/Punkte", "Zeit [h:mm:ss]", "Position overall"). A
// qualifier that names the age class makes a place column the age-class place ("Rank (AG)").

#include "store/ImportField.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace ColumnMapping {

// "AK-Platz" -> "akplatz", "Last name" -> "lastname", "Pl." -> "pl".
QString Normalise(const QString &headerName);

// A column that stood for a field which another column, of a more specific name, took.
struct PassedOver
{
    ImportField field;
    int chosenColumn;
    int column;
};

struct MappingGuess
{
    QVector<ImportField> mapping;         // one field per header column
    std::vector<PassedOver> passedOver;   // columns left out because another took their field
};

// The guess with the columns that lost their field to another.
MappingGuess Analyse(const QStringList &header);

// True for a header that sounds like a place, a time or a name ("Platz", "Zielzeit",
// "Vereinsname"), for the warning about such columns left unmapped.
bool LooksLikePlaceTimeOrName(const QString &header);

// One field per header column. Each field goes to the column whose name stands best for it
// (net time before gross time, "Nachname" before "Teilnehmer", ...); a column the table does
// not know, or whose field an earlier choice took, is not imported.
QVector<ImportField> Guess(const QStringList &header);

// True when the mapping holds a name or a start number column, which an import needs.
bool Usable(const QVector<ImportField> &mapping);

// The column that fills field, or -1.
int ColumnOf(const QVector<ImportField> &mapping, ImportField field);

}   // namespace ColumnMapping
