#pragma once
// Turns the records of an imported file into rows of RaceRecords under a column mapping:
// "Nachname, Vorname" split where the file has no first-name column, places written "1."
// read as "1", dates written as dd.mm.yyyy, event-wide values where a row has none, and
// rows without a place or a time (non-finishers) left out and counted unless asked for.
// RaceID stays empty where the file gives none; the writer numbers the races. Category texts
// are cut to their age-class code unless asked otherwise; age classes are computed from
// birth year and sex where asked and the row has none; start numbers given twice within a
// race, a missing event name and rows left without a computed class are warned about.

#include "store/ImportField.h"
#include "store/ImportSummary.h"
#include "store/ImportTable.h"
#include "store/ResultsStore.h"

#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

struct ImportOptions;

struct BuiltRows
{
    std::vector<RaceRecords::RowValues> rows;
    ImportSummary counts;   // withoutTime, withoutPlace, problems, withoutAgeClass and warnings filled
};

namespace ImportRowBuilder {

// Builds the rows of one import piece by piece, so that a file need not be in memory whole;
// what is warned about (start numbers twice, no event, classes not computed) counts over
// every piece.
class Builder
{
public:
    // mapping has one field per header column.
    Builder(const QVector<ImportField> &mapping, const ImportOptions &options);
    ~Builder();
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;

    // The rows of records[firstRecord..] (data records, after the header) and their counts
    // (withoutTime, withoutPlace, problems, withoutAgeClass; no warnings).
    BuiltRows Add(const std::vector<ImportRecord> &records, qsizetype firstRecord = 0);
    // The same for all of records into built, whose rows are replaced (their room is kept for
    // the next piece). The cells of stored fields move out of records into the rows.
    void Take(std::vector<ImportRecord> &records, BuiltRows &built);
    // After the last piece: the warnings over all pieces, and the rows left without a class.
    QStringList Warnings() const;
    int WithoutAgeClass() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// All records at once: Add of one Builder, with its warnings in counts.
BuiltRows Build(const std::vector<ImportRecord> &records, qsizetype firstRecord, const QVector<ImportField> &mapping,
                const ImportOptions &options);

// "1." -> "1"; blanks around the number go too.
QString CleanPlace(QString place);
// True for a place of digits only ("1", "017").
bool IsPlaceNumber(const QString &place);
// Dates written d.m.yyyy, d.m.yy or yyyy-mm-dd (a time after the day is dropped) become
// dd.mm.yyyy; any other text stays as it is.
QString CleanDate(const QString &date);
// True for texts that timing programs write instead of a time: DNF, DNS, DSQ, "aufg.",
// "disq." and the like.
bool IsNonFinisherMark(const QString &value);

}   // namespace ImportRowBuilder
