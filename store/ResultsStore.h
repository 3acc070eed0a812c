#pragma once
// The results table RaceRecords: every statement the program sends to it, and the opening
// sequence of the output commands.

#include "store/SqlStatement.h"

#include <QList>
#include <QString>
#include <array>

class ABSDatabase;
class ABSQuery;
class SqlRunner;

namespace RaceRecords {

// Statements exactly as they are sent.
extern const QString PrintOrderQuery;    // ... ORDER BY Lauf, AK, Strecke, PlatzNr, Leistung
extern const QString IntakeOrderQuery;   // ... ORDER BY Lauf, PlatzNr, Leistung
extern const QString DeleteAll;          // DELETE FROM RaceRecords
// UPDATE ... TagDD, JahrYY from Datum, for the rows whose TagDD or JahrYY differ from the derived values.
extern const QString DeriveStaleDayAndYear;

// The fifteen columns an intake row fills, in the order of the INSERT.
constexpr int InsertColumnCount = 15;
using RowValues = std::array<QString, InsertColumnCount>;
// "INSERT INTO RaceRecords (the fifteen columns) VALUES (?, ...)" with the values bound as
// text, each as it is given (an empty one as empty text): the intake cleans its values first
// (StripForSql), the import keeps them. The statement text is the same for every row, so a
// connection prepares it once.
SqlStatement InsertStatement(const RowValues &values);

// The rowid (as RowId) and the fifteen columns of an intake row of the rows with these rowids:
// what tells one row of the table from another when a window names rows by rowid. The rowids
// are bound as one value (a JSON list), however many there are.
SqlStatement RowsByIdQuery(const QList<qint64> &rowIds);
// The fifteen columns of an intake row, in the order of the INSERT.
const std::array<QString, InsertColumnCount> &InsertColumns();

// The steps after the optional columns are added, for the output commands and the job intake alike:
// when the table holds rows, derive TagDD and JahrYY where a row lacks them and open orderQuery
// (PrintOrderQuery or IntakeOrderQuery); the query then stands on its first row. Returns false,
// having written nothing, for an empty table. Engine errors pass through.
bool DeriveAndOpen(ABSQuery &query, const QString &orderQuery);

// The derivation step of DeriveAndOpen on its own: TagDD and JahrYY derived from Datum where a
// row lacks them (nothing is written when every row holds them). Engine errors pass through.
void DeriveDayAndYearWhereMissing(ABSQuery &query);
// The same for the rows up to lastRowId (rowid) only, writing those that lack them.
void DeriveDayAndYearUpTo(ABSQuery &query, qint64 lastRowId);

// Adds WbTitel VARCHAR(45) and Strecke VARCHAR(10) where they are missing (the query is closed
// first, as by any statement). Engine errors pass through.
void AddOptionalColumns(ABSQuery &query);

// Opening sequence for output: close the connection, point it at resultsPath, add the two
// optional columns, then DeriveAndOpen with the print-order query. Returns whether the query
// holds rows (cursor on the first). Engine errors pass through to the caller.
bool OpenForOutput(ABSDatabase &database, ABSQuery &query, const QString &resultsPath);

}   // namespace RaceRecords
