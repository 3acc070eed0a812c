#pragma once
// What an import did: how many rows it wrote, which it skipped and why, in the German
// words the dialog and the command line show.

#include <QString>
#include <vector>

struct ImportProblem
{
    int line = 0;     // line of the file (row of the worksheet)
    QString reason;   // "kein Name"
};

struct ImportSummary
{
    int imported = 0;
    int withoutTime = 0;                   // non-finishers skipped: no time
    int withoutPlace = 0;                  // non-finishers skipped: place not a number (DNF, DSQ, ...)
    std::vector<ImportProblem> problems;   // rows skipped because they cannot be used
    bool replaced = false;                 // the rows replaced those of the results file
    QString error;                         // German reason when nothing was imported
    bool Ok() const { return error.isEmpty(); }
    int Skipped() const { return withoutTime + withoutPlace + int(problems.size()); }

    // "512 Teilnehmer importiert, 53 übersprungen (Zeile 17: kein Name; 52 ohne Zeit)".
    // Up to MaxListedProblems problems are named one by one, the rest counted.
    QString Text() const;
    // The skipped rows, as inside the brackets of Text(): "Zeile 17: kein Name; 52 ohne Zeit".
    QString SkippedReasons() const;
    static constexpr int MaxListedProblems = 5;
};
