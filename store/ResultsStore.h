#pragma once
// The results table RaceRecords: every statement the program sends to it, and the opening
// sequence of the output commands.

#include <QString>
#include <array>

class TABSDatabase;
class TABSQuery;
class TQOMMySQLTools;

namespace RaceRecords {

// Statements exactly as they are sent.
extern const QString AddWbTitel;        // ALTER TABLE ... WbTitel VARCHAR(45)
extern const QString AddStrecke;        // ALTER TABLE ... Strecke VARCHAR(10)
extern const QString PrintOrderQuery;   // ... ORDER BY Lauf, AK, Strecke, PlatzNr, Leistung
extern const QString IntakeOrderQuery;  // ... ORDER BY Lauf, PlatzNr, Leistung
extern const QString DeriveDayAndYear;  // UPDATE ... TagDD, JahrYY
extern const QString DeleteAll;         // DELETE FROM RaceRecords

// The fifteen columns an intake row fills, in the order of the INSERT.
constexpr int InsertColumnCount = 15;
using RowValues = std::array<QString, InsertColumnCount>;
// "INSERT INTO RaceRecords (...) VALUES (" + each value in double quotes, "," between, ");".
// The caller cleans the values (StripForSql); each is cleaned again here (the cleaning is
// idempotent), so no value can ever close its literal.
QString InsertStatement(const RowValues &values);

// Opening sequence for output: close the connection, point it at resultsPath, add the two
// optional columns, open the print-order query and, when it returned rows, derive TagDD and
// JahrYY and open it again. Returns whether the query holds rows (cursor on the first).
// Engine errors pass through to the caller.
bool OpenForOutput(TQOMMySQLTools &sql, TABSDatabase &database, TABSQuery &query,
                   const QString &resultsPath);

} // namespace RaceRecords
