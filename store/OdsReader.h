#pragma once
// Reader of OpenDocument spreadsheets (.ods): the first table's cells as the cells show them
// (their text paragraphs), read with QuaZip and QXmlStreamReader. A cell without text gets
// its value: dates as dd.mm.yyyy, times as h:mm:ss (mm:ss under one hour).

#include "store/ImportTable.h"

#include <QByteArray>
#include <QString>

class ImportLimits;
class ZipArchive;

namespace OdsReader {

// Reads the spreadsheet of zip record by record into sink, within limits (table.error then
// says which limit was passed).
ImportTable Read(const ZipArchive &zip, const ImportRecordSink &sink, ImportLimits &limits);

// "PT01H02M03S" -> "1:02:03", "PT00H19M55S" -> "19:55"; other text stays.
QString DurationText(const QString &duration);

}   // namespace OdsReader
