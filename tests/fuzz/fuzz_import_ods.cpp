// Fuzz target of the OpenDocument reader. The input is the content.xml of a spreadsheet.
// Properties: no crash, no recursion on the nesting, memory within the import's limits
// (repeated rows and columns, runs of spaces), and records as every reader must give them.

#include "store/OdsReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ImportRecordChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    lbfuzz::StartApplication();
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray zip =
        lbfuzz::StoredZip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                           {QStringLiteral("content.xml"), content}});
    CheckRecords(ReadWhole(&OdsReader::Read, zip));
    return 0;
}
