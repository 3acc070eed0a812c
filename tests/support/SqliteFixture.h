#pragma once
// Builds real SQLite files for tests straight through the SQLite C API (not through the
// program's own database seam, which the tests check).

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace lbtest {

// Runs plain SQLite statements on a file (created when missing); fails the test on error.
void runSqlite(const QString &file, const QString &sql);
// Reads a table back: each row's columns as text, NULL as "<NULL>".
std::vector<QStringList> querySqlite(const QString &file, const QString &sql);

// One result row, column name to value, for makeResultsFile.
struct ResultRow
{
    QString raceId, athleteId, name, vorname, verein, lauf, ak, leistung, platz, akPlatz, wettkampf, ort, datum;
};

// A row of the Herbstlauf in Lindenhain on 18.10.2026 for a member of "LG Lindenhain":
// time 0:40:00, first in the age class.
ResultRow herbstlaufRow(const char *raceId, const char *athleteId, const char *vorname, const char *name,
                        const char *lauf, const char *ak, const char *platz);

// A results file with RaceRecords (without WbTitel and Strecke, as shipped) holding rows.
QString makeResultsFile(const QString &folder, const std::vector<ResultRow> &rows,
                        const QString &fileName = QStringLiteral("Results.abs"));

// A template file with Template (BackgroundFile) and Textfields at the catalogue defaults.
QString makeTemplateFile(const QString &folder, const QString &backgroundFile = QStringLiteral("UrkundeGruen.jpg"),
                         const QString &fileName = QStringLiteral("UTemplate001.abs"));

// A small plain picture (21 x 30 pixels, green) saved as a JPEG file at path, for a template's
// background; fails the test when it cannot be written.
void writeBackgroundPicture(const QString &path);

// The folder of the built program (executable and shipped data).
QString programDir();

}   // namespace lbtest
