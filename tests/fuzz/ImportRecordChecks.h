#pragma once
// What every table a workbook reader gives must hold, whatever the input: records with a
// line above 0 and a filled cell, no more columns than the readers take, and the limits of a
// whole file kept.

#include "store/ImportLimits.h"
#include "store/ImportTable.h"
#include "store/ZipArchive.h"
#include "tests/fuzz/FuzzSupport.h"

inline void CheckRecords(const ImportTable &table)
{
    qint64 characters = 0;
    for (const ImportRecord &record : table.records) {
        LB_FUZZ_CHECK(record.line > 0, QString::number(record.line));
        LB_FUZZ_CHECK(record.cells.size() <= 1024, QString::number(record.cells.size()));
        bool filled = false;
        for (const QString &cell : record.cells) {
            filled = filled || !cell.isEmpty();
            characters += cell.size();
        }
        LB_FUZZ_CHECK(filled, QStringLiteral("line %1").arg(record.line));
    }
    LB_FUZZ_CHECK(qint64(table.records.size()) <= ImportLimits::MaxRows, QString::number(table.records.size()));
    LB_FUZZ_CHECK(characters <= ImportLimits::MaxCharacters, QString::number(characters));
}

// The whole table a workbook reader gives for a ZIP archive in memory.
inline ImportTable ReadWhole(ImportTable (*read)(const ZipArchive &, const ImportRecordSink &, ImportLimits &),
                             const QByteArray &zipBytes)
{
    const ZipArchive zip(zipBytes);
    ImportLimits limits;
    std::vector<ImportRecord> records;
    ImportTable table = read(
        zip,
        [&records](ImportRecord &&record) {
            records.push_back(std::move(record));
            return true;
        },
        limits);
    table.records = std::move(records);
    return table;
}
