/*
 * Tries an import out on a temporary copy of the results file. Run copies the file, notes the last
 * rowid, runs the real import on the copy and then reads the first new rows back into the summary.
 */
#include "store/ImportDryRun.h"

#include "store/AbsDatabase.h"
#include "store/ImportComputations.h"
#include "store/ResultsImport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ImportDryRun {

ImportSummary Run(const ImportOptions &options, const QString &resultsPath)
{
    ImportSummary summary;
    if (resultsPath.isEmpty() || !QFileInfo(resultsPath).isFile()) {
        ImportOptions writing = options;
        writing.dryRun = false;
        return ResultsImport::Import(writing, resultsPath);   // says why there is nothing to write into
    }
    // Deletes the folder with the copy when it goes out of scope; being declared before database,
    // it outlives that object.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("Probelauf.abs"));
    if (!folder.isValid() || !QFile::copy(resultsPath, copy)) {
        summary.error = QStringLiteral("Für den Probelauf konnte keine Kopie der Ergebnisdatei angelegt werden; "
                                       "bitte Platz im Ordner für temporäre Dateien schaffen.");
        return summary;
    }
    // The copy takes over the original's permissions, and a read-only one could not be written to.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    ABSDatabase database(QStringLiteral("DryRunDB"));
    database.SetDatabaseFileName(copy);
    try {
        // Replacing deletes every row first: all rows of the copy are then the import's.
        const qint64 lastRowBefore = options.replace ? 0 : ImportComputations::LastRowId(database);
        database.Close();
        ImportOptions writing = options;
        writing.dryRun = false;
        summary = ResultsImport::Import(writing, copy);
        if (summary.Ok())
            summary.firstRows = ImportComputations::RowsAfter(database, lastRowBefore, ShownRows);
    } catch (const EABSError &error) {
        summary.error = error.message();
    }
    database.Close();
    // Set here because the import itself ran with dryRun off.
    summary.dryRun = true;
    return summary;
}

}   // namespace ImportDryRun
