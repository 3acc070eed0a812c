// Fuzz target of the Excel reader. The input is the worksheet of a small workbook; where it
// holds a line "====", the part before it is the workbook's shared strings instead.
// Properties: no crash, no recursion on the nesting, memory within the import's limits (the
// run's RSS limit), and records as every reader must give them.

#include "store/XlsxReader.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/ImportRecordChecks.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    lbfuzz::StartApplication();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = input.indexOf("\n====\n");
    const QByteArray sheet = cut >= 0 ? input.mid(cut + 6) : input;
    const QByteArray shared = cut >= 0 ? input.left(cut) : QByteArray("<sst><si><t>Adler</t></si></sst>");
    const QByteArray zip = lbfuzz::StoredZip(
        {{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {QStringLiteral("xl/sharedStrings.xml"), shared},
         {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
    CheckRecords(ReadWhole(&XlsxReader::Read, zip));
    return 0;
}
