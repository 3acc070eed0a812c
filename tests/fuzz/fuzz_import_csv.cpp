// Fuzz target of the CSV reader. Properties: no crash; the table it reads, written out again
// with correct quoting (every cell quoted, quotes doubled, as UTF-8), reads back the same
// records; reading the file piece by piece gives what parsing its whole text gives.

#include "store/CsvReader.h"
#include "store/ImportTextDecoder.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QStringDecoder>
#include <cstdint>

namespace {

// A cell as UTF-8 can carry it (an unpaired surrogate of UTF-16 input cannot); a U+FEFF
// at its start stays, as the reader keeps it.
QString carried(const QString &text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(text.toUtf8());
}

QByteArray written(const std::vector<ImportRecord> &records)
{
    QByteArray out;
    for (const ImportRecord &record : records) {
        for (qsizetype c = 0; c < record.cells.size(); ++c) {
            if (c > 0)
                out += ';';
            out += '"' + carried(record.cells[c]).toUtf8().replace('"', "\"\"") + '"';
        }
        out += '\n';
    }
    return out;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    lbfuzz::StartApplication();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const ImportTable table = CsvReader::Read(input);
    if (!table.Ok())
        return 0;

    const DecodedText decoded = ImportTextDecoder::Decode(input);
    if (!decoded.text.startsWith(QStringLiteral("sep="), Qt::CaseInsensitive)) {
        const std::vector<ImportRecord> whole = CsvReader::Parse(decoded.text, table.delimiter);
        LB_FUZZ_CHECK(whole.size() == table.records.size(),
                      QStringLiteral("%1 records whole, %2 in pieces").arg(whole.size()).arg(table.records.size()));
        for (size_t r = 0; r < whole.size(); ++r)
            LB_FUZZ_CHECK(whole[r].cells == table.records[r].cells && whole[r].line == table.records[r].line,
                          QStringLiteral("record %1").arg(r));
    }

    const ImportTable again = CsvReader::Read(written(table.records), ImportEncoding::Utf8, u';');
    LB_FUZZ_CHECK(again.records.size() == table.records.size(),
                  QStringLiteral("%1 records, %2 read back").arg(table.records.size()).arg(again.records.size()));
    for (size_t r = 0; r < again.records.size(); ++r) {
        QStringList expected;
        for (const QString &cell : table.records[r].cells)
            expected << carried(cell).trimmed();
        LB_FUZZ_CHECK(again.records[r].cells == expected, QStringLiteral("record %1").arg(r));
    }
    return 0;
}
