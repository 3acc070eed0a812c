#include "store/ImportDryRun.h"

#include "store/AbsDatabase.h"
#include "store/ImportComputations.h"
#include "store/ResultsImport.h"
#include "store/ResultsWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ImportDryRun {

ImportSummary Run(const ImportOptions &options, const QString &resultsPath, std::vector<RaceRecords::RowValues> rows,
                  ImportSummary summary)
{
    summary.dryRun = true;
    summary.imported = int(rows.size());
    // Without a results file the rows are shown as built: race numbers and computed places
    // come only with the file.
    if (resultsPath.isEmpty() || !QFileInfo(resultsPath).isFile()) {
        for (size_t r = 0; r < rows.size() && r < size_t(ShownRows); ++r)
            summary.firstRows.emplace_back(rows[r].begin(), rows[r].end());
        return summary;
    }
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Probelauf.abs"));
    if (!folder.isValid() || !QFile::copy(resultsPath, copy)) {
        summary.error = QStringLiteral("Für den Probelauf konnte keine Kopie der Ergebnisdatei angelegt werden; "
                                       "bitte Platz im Ordner für temporäre Dateien schaffen.");
        return summary;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    qint64 lastRowBefore = 0;
    const ResultsWriter::AfterInsert computations = ImportComputations::For(options);
    const QString written =
        ResultsWriter::Write(copy, rows, options.replace, {}, [&](ABSDatabase &database, qint64 last) {
            lastRowBefore = last;
            if (computations)
                computations(database, last);
        });
    if (!written.isEmpty()) {
        summary.error = written;
        return summary;
    }
    ABSDatabase database(QStringLiteral("DryRunDB"));
    database.SetDatabaseFileName(copy);
    try {
        summary.firstRows = ImportComputations::RowsAfter(database, lastRowBefore, ShownRows);
    } catch (const EABSError &error) {
        summary.error = error.message();
    }
    database.Close();
    return summary;
}

}   // namespace ImportDryRun
