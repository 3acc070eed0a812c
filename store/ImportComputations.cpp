#include "store/ImportComputations.h"

#include "store/AbsDatabase.h"
#include "store/ResultsImport.h"

#include <sqlite3.h>

namespace ImportComputations {

namespace {

// The time of a row in seconds: "h:mm:ss", "mm:ss" or seconds, tenths after a dot or a
// comma, a unit after the number ignored. Only rows whose time starts with a digit count,
// and only rows whose place is empty or a number (a "DSQ" with a time is no finisher).
const char *const kPlacesFromTime =
    "WITH t AS (SELECT rowid AS id, RaceID, Lauf, replace(trim(Leistung), ',', '.') AS v FROM RaceRecords "
    "  WHERE rowid > ?1 AND trim(Leistung) GLOB '[0-9]*' "
    "  AND (trim(coalesce(Platz, '')) = '' OR trim(Platz) GLOB '[0-9]*')), "
    "s AS (SELECT id, RaceID, Lauf, CASE length(v) - length(replace(v, ':', '')) "
    "  WHEN 0 THEN CAST(v AS REAL) "
    "  WHEN 1 THEN CAST(v AS INTEGER) * 60 + CAST(substr(v, instr(v, ':') + 1) AS REAL) "
    "  ELSE CAST(v AS INTEGER) * 3600 + CAST(substr(v, instr(v, ':') + 1) AS INTEGER) * 60 "
    "    + CAST(substr(substr(v, instr(v, ':') + 1), instr(substr(v, instr(v, ':') + 1), ':') + 1) AS REAL) "
    "  END AS secs FROM t), "
    "r AS (SELECT id, RANK() OVER (PARTITION BY RaceID, Lauf ORDER BY secs) AS place FROM s) "
    "UPDATE RaceRecords SET Platz = CAST(r.place AS TEXT) FROM r "
    "WHERE RaceRecords.rowid = r.id AND trim(coalesce(RaceRecords.Platz, '')) = ''";

const char *const kAgeClassPlaces =
    "WITH r AS (SELECT rowid AS id, "
    "  RANK() OVER (PARTITION BY RaceID, Lauf, AK ORDER BY CAST(trim(Platz) AS INTEGER)) AS place "
    "  FROM RaceRecords WHERE rowid > ?1 AND trim(coalesce(AK, '')) <> '' AND trim(Platz) GLOB '[0-9]*') "
    "UPDATE RaceRecords SET AKPlatz = CAST(r.place AS TEXT) FROM r "
    "WHERE RaceRecords.rowid = r.id AND trim(coalesce(RaceRecords.AKPlatz, '')) = ''";

// Runs sql with ?1 bound to lastRowBefore; its one result column (if any) is returned.
qint64 run(ABSDatabase &database, const char *sql, qint64 lastRowBefore)
{
    sqlite3 *handle = database.Handle();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        throw EABSError(text);
    }
    if (sqlite3_bind_parameter_count(statement) > 0)
        sqlite3_bind_int64(statement, 1, lastRowBefore);
    qint64 value = 0;
    int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
        step = sqlite3_step(statement);
    }
    if (step != SQLITE_DONE) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        throw EABSError(text);
    }
    sqlite3_finalize(statement);
    return value;
}

}   // namespace

qint64 LastRowId(ABSDatabase &database)
{
    return run(database, "SELECT coalesce(max(rowid), 0) FROM RaceRecords", 0);
}

void PlacesFromTime(ABSDatabase &database, qint64 lastRowBefore)
{
    run(database, kPlacesFromTime, lastRowBefore);
}

void AgeClassPlaces(ABSDatabase &database, qint64 lastRowBefore)
{
    run(database, kAgeClassPlaces, lastRowBefore);
}

ResultsWriter::AfterInsert For(const ImportOptions &options)
{
    if (!options.computePlacesFromTime && !options.computeAgeClassPlaces)
        return {};
    return [fromTime = options.computePlacesFromTime, ageClass = options.computeAgeClassPlaces](ABSDatabase &database,
                                                                                                qint64 lastRowBefore) {
        if (fromTime)
            PlacesFromTime(database, lastRowBefore);
        if (ageClass)
            AgeClassPlaces(database, lastRowBefore);
    };
}

std::vector<QStringList> RowsAfter(ABSDatabase &database, qint64 lastRowBefore, int count)
{
    static const char *const kRows =
        "SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, Platz, AKPlatz, "
        "Wettkampf, Ort, Datum FROM RaceRecords WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";
    sqlite3 *handle = database.Handle();
    sqlite3_stmt *statement = nullptr;
    std::vector<QStringList> rows;
    if (sqlite3_prepare_v2(handle, kRows, -1, &statement, nullptr) != SQLITE_OK) {
        const QString text = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        throw EABSError(text);
    }
    sqlite3_bind_int64(statement, 1, lastRowBefore);
    sqlite3_bind_int(statement, 2, count);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

}   // namespace ImportComputations
