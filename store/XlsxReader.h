#pragma once
// Reader of Excel workbooks (.xlsx): the first worksheet's cells as text, read with QuaZip and
// QXmlStreamReader. Shared and inline strings, numbers, booleans; a number formatted as a
// time (a fraction of a day) becomes h:mm:ss, or mm:ss where the format shows no hours; one
// formatted as a date becomes dd.mm.yyyy.

#include "store/ImportTable.h"

#include <QByteArray>
#include <QString>

namespace XlsxReader {

// Reads the workbook in bytes; table.error says why when it cannot be read.
TImportTable Read(const QByteArray &bytes);

// True when bytes are a ZIP archive (an .xlsx or .ods file).
bool IsZip(const QByteArray &bytes);

}   // namespace XlsxReader
