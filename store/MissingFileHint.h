#pragma once
// The words that follow a command's failure when one of its project files is missing: which
// file, and how to get a working one. Empty when the files are there, so the reason stays the
// command's own.

#include <QString>

namespace lb {

// The way out named after every missing file.
inline const QString MissingFileWayOut =
    QStringLiteral("Legen Sie mit „Datei > Neu aus Template anlegen ...“ ein Projekt an oder wählen Sie die Datei "
                   "unter „Konfiguration“.");

// "Die Ergebnisdatei <path> gibt es nicht." (or the template's words) followed by the way out,
// for each of the two paths that names no file; empty when both files exist. An empty path
// says that no file is chosen.
QString missingFileHint(const QString &templatePath, const QString &resultsPath);
// The same for a command that needs only the results file (the import).
QString missingResultsFileHint(const QString &resultsPath);

// The failure text followed by the hint on its own paragraph, or the failure text alone.
QString withMissingFileHint(const QString &failure, const QString &templatePath, const QString &resultsPath);

}   // namespace lb
