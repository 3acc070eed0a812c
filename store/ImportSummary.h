#pragma once
// What an import did: how many rows it wrote, which it skipped and why, in the German
// words the dialog and the command line show.

#include "store/ImportField.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ImportProblem
{
    int line = 0;     // line of the file (row of the worksheet)
    QString reason;   // "kein Name"
};

// A field and the file column that filled it.
struct ImportColumnUse
{
    ImportField field = ImportField::None;
    QString header;       // the column's header as the file writes it
    QString passedOver;   // a column that stood for the field too but lost to this one
};

struct ImportSummary
{
    int imported = 0;
    int withoutTime = 0;                    // non-finishers skipped: no time
    int withoutPlace = 0;                   // non-finishers skipped: place not a number (DNF, DSQ, ...)
    std::vector<ImportProblem> problems;    // rows skipped because they cannot be used
    bool replaced = false;                  // the rows replaced those of the results file
    QString error;                          // German reason when nothing was imported
    bool dryRun = false;                    // nothing was written: imported counts the rows that would be
    std::vector<ImportColumnUse> columns;   // each field the import fills and its column, in field order
    QStringList warnings;                   // what the organiser should check; the import still succeeded
    int withoutAgeClass = 0;                // rows left without an age class when classes were computed
    std::vector<QStringList> firstRows;     // a dry run's first rows as they would be stored (stored fields)
    bool Ok() const { return error.isEmpty(); }
    int Skipped() const { return withoutTime + withoutPlace + int(problems.size()); }

    // "512 Teilnehmer importiert, 53 übersprungen (Zeile 17: kein Name; 52 ohne Zeit)".
    // Up to MaxListedProblems problems are named one by one, the rest counted.
    QString Text() const;
    // The skipped rows, as inside the brackets of Text(): "Zeile 17: kein Name; 52 ohne Zeit".
    QString SkippedReasons() const;
    // "Spalten: Startnr. ← „Startnummer“, Platz ← „Platz/Punkte“ (nicht „Pl.“), ...".
    QString ColumnsText() const;
    // Text(), then the columns and each warning on a line of its own ("Warnung: ...").
    QString Report() const;
    static constexpr int MaxListedProblems = 5;
};
