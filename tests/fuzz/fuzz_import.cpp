// Fuzz target of the whole import, on a real results file in a scratch folder. The input is
// the file to import (CSV, or a workbook where it is a ZIP archive).
// Properties: an import that fails leaves the results file byte for byte as it was; one that
// succeeds adds exactly the rows it counts as imported, and its counts add up to the rows
// the preview counts under the header.

#include "store/ResultsImport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <cstdint>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int rowCount(const QString &results)
{
    return lbfuzz::ReadRows(results, "SELECT COUNT(*) FROM RaceRecords")[0][0].toInt();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    lbfuzz::StartApplication();
    const QDir dir(lbfuzz::ScratchDir());
    static const QString base = [&dir] {
        const QString path = dir.filePath(QStringLiteral("base-results.abs"));
        lbfuzz::RunSqliteScript(path, lbfuzz::SourceFile("data/sql/Results.sql"));
        return path;
    }();
    const QString results = dir.filePath(QStringLiteral("Results.abs"));
    QFile::remove(results);
    QFile::copy(base, results);
    const QString input = dir.filePath(QStringLiteral("Ergebnisse.csv"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const QByteArray before = fileBytes(results);
    const int rowsBefore = rowCount(results);
    ImportOptions options;
    options.file = input;
    options.includeNonFinishers = (size % 2) == 1;
    const ImportPreview preview = ResultsImport::Preview(options);
    const ImportSummary summary = ResultsImport::Import(options, results);
    if (!summary.Ok()) {
        LB_FUZZ_CHECK(fileBytes(results) == before, summary.error);
        LB_FUZZ_CHECK(!summary.error.contains(QStringLiteral("bad_alloc")), summary.error);
        return 0;
    }
    LB_FUZZ_CHECK(preview.Ok(), preview.error);
    LB_FUZZ_CHECK(
        rowCount(results) == rowsBefore + summary.imported,
        QStringLiteral("%1 rows, %2 before, %3 imported").arg(rowCount(results)).arg(rowsBefore).arg(summary.imported));
    LB_FUZZ_CHECK(summary.imported + summary.Skipped() == preview.rowCount,
                  QStringLiteral("%1 imported, %2 skipped, %3 rows")
                      .arg(summary.imported)
                      .arg(summary.Skipped())
                      .arg(preview.rowCount));
    return 0;
}
