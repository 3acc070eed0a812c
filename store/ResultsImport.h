#pragma once
// Import of results from a file of any timing program or spreadsheet (CSV/TXT/TSV, Excel
// .xlsx, OpenDocument .ods) into the table RaceRecords of a results file.
//
// Preview() reads a file and says how it would be imported (encoding, delimiter, header,
// the guessed column mapping and the first rows) without touching any results file.
// Import() reads, maps and writes in one transaction: a file that cannot be read, or whose
// header yields neither a name nor a start number, imports nothing and leaves the results
// file byte for byte as it was. No widgets: the import dialog and the command line both
// call these.

#include "store/AgeClassTable.h"
#include "store/ImportField.h"
#include "store/ImportSummary.h"
#include "store/ImportTable.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <vector>

struct ImportOptions
{
    QString file;                                          // the file to import
    ImportEncoding encoding = ImportEncoding::Automatic;   // text files: override of the detected encoding
    QChar delimiter;                                       // text files: ';', ',' or '\t'; null: detected
    // One field per header column; empty: remembered for this header, else guessed.
    QVector<ImportField> mapping;
    // Event-wide values for rows whose file has none (Datum as dd.mm.yyyy).
    QString wettkampf;
    QString ort;
    QString datum;
    bool replace = false;               // replace all rows of RaceRecords instead of adding
    bool includeNonFinishers = false;   // import rows without place or time too
    // Columns set by their header over the mapping (given, remembered or guessed): the header
    // as the file writes it (or as ColumnMapping::Normalise reads it), the field or None to
    // skip the column. A header the file does not hold makes the import fail.
    std::vector<std::pair<QString, ImportField>> columnOverrides;
    bool dryRun = false;                  // read and map as the import would, write nothing
    bool ageClassAsText = false;          // keep the category text whole instead of its code
    bool computeAgeClasses = false;       // age class from birth year and sex where the row has none
    AgeClassTable ageClassTable;          // the classes to compute; empty: the settings' table
    bool computeAgeClassPlaces = false;   // age-class place from the place where the row has none
    bool computePlacesFromTime = false;   // place from the time within each race where the row has none
    // Called now and then while rows are written: rows done, rows in all.
    std::function<void(int done, int total)> progress;
};

struct ImportPreview
{
    ImportTable::Format format = ImportTable::Format::Text;
    ImportEncoding encoding = ImportEncoding::Utf8;   // as read
    bool byteOrderMark = false;
    QChar delimiter;      // as read (text files)
    int headerLine = 0;   // line of the header row
    QStringList header;
    QVector<ImportField> mapping;   // one per header column: given, remembered or guessed
    bool mappingRemembered = false;
    std::vector<ImportRecord> rows;   // the first PreviewRows records after the header
    int rowCount = 0;                 // all records after the header
    // German reason why nothing can be imported (unreadable file, neither name nor start
    // number in the header); empty when the file can be imported.
    QString error;
    bool Ok() const { return error.isEmpty(); }
};

namespace ResultsImport {

constexpr int PreviewRows = 20;

// Reads options.file as the import would (encoding, delimiter and mapping overrides count).
ImportPreview Preview(const ImportOptions &options);

// Imports options.file into RaceRecords of resultsPath. The summary says what was written;
// when nothing was (summary.Ok() false), summary.error says why and the results file is
// unchanged. Nothing is raised. A mapping given in options is remembered for the file's
// header once the import has been written.
ImportSummary Import(const ImportOptions &options, const QString &resultsPath);

// Checks an event-wide date: empty or a real day written dd.mm.yyyy.
bool ValidEventDate(const QString &date);

}   // namespace ResultsImport
