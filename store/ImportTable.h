#pragma once
// What a reader makes of a results file before any column means anything: its records as
// rows of text cells, each with the line (or worksheet row) it starts on, and how the file
// was read.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Text encodings of a results file.
enum class ImportEncoding {
    Automatic,   // UTF-8 (with or without byte-order mark) when valid, else Windows-1252
    Utf8,
    Windows1252,
    Utf16   // only with a byte-order mark (Excel's "Unicode text")
};

namespace ImportEncodings {
// "UTF-8", "Windows-1252", "UTF-16"; "automatisch" for Automatic.
QString Name(ImportEncoding encoding);
}   // namespace ImportEncodings

struct ImportRecord
{
    int line = 0;   // 1-based line of the file (row of the worksheet) where the record starts
    QStringList cells;
};

// Takes each record as a reader reads it; false ends the reading there (no error).
using ImportRecordSink = std::function<bool(ImportRecord &&record)>;

struct ImportTable
{
    enum class Format {
        Text,   // .csv, .txt, .tsv
        Xlsx,
        Ods
    };
    Format format = Format::Text;
    ImportEncoding encoding = ImportEncoding::Utf8;   // as read (text files)
    bool byteOrderMark = false;
    QChar delimiter;   // as read (text files)
    // Every non-empty record, header included; empty where the records went to a sink.
    std::vector<ImportRecord> records;
    QString error;   // German reason when the file cannot be read
    bool Ok() const { return error.isEmpty(); }
};
