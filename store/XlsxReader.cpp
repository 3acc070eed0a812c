#include "store/XlsxReader.h"

namespace XlsxReader {

bool IsZip(const QByteArray &bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

TImportTable Read(const QByteArray &)
{
    TImportTable table;
    table.format = TImportTable::Format::Xlsx;
    table.error = QStringLiteral("Excel-Dateien werden noch nicht gelesen.");
    return table;
}

}   // namespace XlsxReader
