#pragma once
// Reader of delimited text files (.csv, .txt, .tsv) as timing programs and spreadsheets
// write them: RFC 4180 quoting (delimiters, line breaks and doubled quotes inside quoted
// fields) plus their habits: quotes inside unquoted fields (Imbiss "Am Ziel"), a trailing
// delimiter on every line, empty lines, CR LF, LF or CR line ends.

#include "store/ImportTable.h"

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QStringView>
#include <vector>

class ImportLimits;

namespace CsvReader {

// The delimiter among ';', tab and ',' that occurs most often outside quotes in the first
// line holding any of them (within the first ten lines); ';' wins a tie over tab, tab over
// ','. ';' when no line holds one.
QChar DetectDelimiter(QStringView text);

// Every record with at least one non-empty cell; cells are trimmed. A quote that opens a
// field and is never closed counts as an ordinary character, for the rest of the text.
// firstLine is the line number of the text's first line.
std::vector<ImportRecord> Parse(QStringView text, QChar delimiter, int firstLine = 1);

// Decodes bytes (ImportTextDecoder) and parses them with the given delimiter, or the
// detected one when delimiter is null. A first line "sep=;" (Excel's hint) names the
// delimiter and is no record.
ImportTable Read(const QByteArray &bytes, ImportEncoding encoding = ImportEncoding::Automatic,
                 QChar delimiter = QChar());
// The same for a file read piece by piece (device open, able to go back to its start): each
// record goes to sink as it is read, within limits (table.error then says which limit was
// passed). Memory stays that of a piece, whatever the file's size.
ImportTable Read(QIODevice &device, const ImportRecordSink &sink, ImportLimits &limits,
                 ImportEncoding encoding = ImportEncoding::Automatic, QChar delimiter = QChar());

}   // namespace CsvReader
