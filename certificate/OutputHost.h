#pragma once
// What the output commands read from and drive in the main window. The main window
// implements it; tests implement it with plain values.

#include <QString>
#include <cstdio>

class OutputHost
{
public:
    virtual ~OutputHost() = default;

    // The three data paths, read at the moment they are needed (configuration dialog fields).
    virtual QString TemplatePath() const = 0;   // EdDBTemplate
    virtual QString ResultsPath() const = 0;    // EdDBNames
    virtual QString WebOutDir() const = 0;      // EdWebOutDir
    // The address the results page is published under ("Adresse der Ergebnisseite").
    virtual QString ResultsUrl() const { return QString(); }

    virtual bool ShowPrintPreview() const = 0;   // CBShowPrintPreview
    virtual bool ShowFieldNames() const = 0;     // CBShowFieldNames
    virtual QString PrinterName() const = 0;     // status bar panel 1

    // Progress bar PBar.
    virtual void ProgressStart(int maximum) = 0;   // position 0, maximum, shown
    virtual void ProgressStep() = 0;               // advances by one
    virtual void ProgressStop() = 0;               // position 0, hidden

    // The result of a finished or stopped run, shown without a box (a job from the timing
    // software must not wait for a click). A folder, when given, is offered as a link.
    virtual void ShowOutcome(const QString &text, const QString &folder)
    {
        Q_UNUSED(text);
        Q_UNUSED(folder);
    }

    // Before a print run or web export: the texts with characters that no installed font can
    // draw, one line per athlete and character. Shown without waiting: the run goes on.
    virtual void ShowGlyphWarnings(const QStringList &lines) { Q_UNUSED(lines); }
    // The web export could not copy the web template's companion files (index_htm_files);
    // the export goes on without them.
    virtual void ShowCopyProblem(const QString &text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); }
    // After a finished run: the number of its certificates on which an element printed nothing
    // because of an empty value (called only when there are any).
    virtual void NoteVanished(int certificates) { Q_UNUSED(certificates); }
};
