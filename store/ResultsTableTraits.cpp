#include "store/ResultsTableTraits.h"

#include "store/AbsDatabase.h"

#include <QByteArray>
#include <sqlite3.h>

namespace {

struct Column
{
    bool exists = false;
    bool keepsText = false;       // text affinity, or none: a bound text is stored unchanged
    bool comparesBytes = false;   // BINARY collation
};

// SQLite's rules for a column's affinity from its declared type: a type naming INT makes
// integers, CHAR, CLOB or TEXT make text, BLOB or no type keep values as they are, anything
// else turns texts that read as numbers into numbers.
bool keepsText(const char *declaredType)
{
    const QByteArray type = QByteArray(declaredType ? declaredType : "").toUpper();
    if (type.contains("INT"))
        return false;
    if (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
        return true;
    return type.isEmpty() || type.contains("BLOB");
}

Column column(sqlite3 *handle, const char *name)
{
    const char *declaredType = nullptr;
    const char *collation = nullptr;
    int notNull = 0;
    int primaryKey = 0;
    int autoIncrement = 0;
    Column found;
    if (sqlite3_table_column_metadata(handle, "main", "RaceRecords", name, &declaredType, &collation, &notNull,
                                      &primaryKey, &autoIncrement)
        != SQLITE_OK)
        return found;
    found.exists = true;
    found.keepsText = keepsText(declaredType);
    found.comparesBytes = collation && sqlite3_stricmp(collation, "BINARY") == 0;
    return found;
}

}   // namespace

ResultsTableTraits ResultsTableTraits::Of(ABSDatabase &database)
{
    sqlite3 *handle = database.Handle();
    ResultsTableTraits traits;
    const Column datum = column(handle, "Datum");
    traits.dayAndYearFromBoundDate =
        datum.exists && datum.keepsText && column(handle, "TagDD").exists && column(handle, "JahrYY").exists;
    const Column lauf = column(handle, "Lauf");
    const Column raceId = column(handle, "RaceID");
    traits.racesByBoundText =
        lauf.exists && lauf.keepsText && lauf.comparesBytes && raceId.exists && raceId.comparesBytes;
    return traits;
}
