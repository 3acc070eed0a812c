#pragma once
// Reader of Excel workbooks (.xlsx): the first worksheet's cells as text, read with QuaZip and
// QXmlStreamReader. Shared and inline strings, numbers, booleans; a number formatted as a
// time (a fraction of a day) becomes h:mm:ss, or mm:ss where the format shows no hours; one
// formatted as a date becomes dd.mm.yyyy.

#include "store/ImportTable.h"

#include <QByteArray>
#include <QString>

class ImportLimits;
class ZipArchive;

namespace XlsxReader {

// Reads the workbook of zip record by record into sink, within limits (table.error then
// says which limit was passed).
ImportTable Read(const ZipArchive &zip, const ImportRecordSink &sink, ImportLimits &limits);

// True when bytes are a ZIP archive (an .xlsx or .ods file).
bool IsZip(const QByteArray &bytes);

// How a number of the given format code shows: as a time, a date or a plain number.
enum class NumberKind {
    Plain,
    Time,
    Date
};
NumberKind KindOfFormat(int numFmtId, const QString &formatCode);
// A fraction of a day as the time format shows it: "1:02:03" when the format has hours,
// "19:55" when it has only minutes and seconds; tenths or hundredths where it shows them.
QString TimeText(double days, const QString &formatCode);
// A cell value as a number shows in a German spreadsheet ("5,32", "12").
QString NumberText(double value);

}   // namespace XlsxReader
