#pragma once
// The main window as the output commands see it, with plain values to set and a record of
// what the progress bar and the shown outcome were given.

#include "certificate/OutputHost.h"

#include <functional>

namespace lbtest {

class FakeOutputHost : public OutputHost
{
public:
    QString templatePath, resultsPath, webOutDir, resultsUrl;
    bool showPreview = true, showFieldNames = false;
    QString printer;
    // The bar's maximum and position; the steps of all runs together; whether it is shown.
    int progressMaximum = -1, progressPosition = 0, progressSteps = 0;
    bool progressVisible = false;
    // What the last ShowGlyphWarnings listed.
    QStringList glyphWarnings;
    // What ShowCopyProblem was told, in order.
    QStringList copyProblems;
    // What the last ShowOutcome said.
    QString outcomeText, outcomeFolder;
    // Called after every step of the bar, for a test to act in the middle of a run.
    std::function<void()> onProgressStep;

    QString TemplatePath() const override { return templatePath; }
    QString ResultsPath() const override { return resultsPath; }
    QString WebOutDir() const override { return webOutDir; }
    QString ResultsUrl() const override { return resultsUrl; }
    bool ShowPrintPreview() const override { return showPreview; }
    bool ShowFieldNames() const override { return showFieldNames; }
    QString PrinterName() const override { return printer; }
    void ProgressStart(int maximum) override
    {
        progressMaximum = maximum;
        progressPosition = 0;
        progressVisible = true;
    }
    void ProgressStep() override
    {
        ++progressPosition;
        ++progressSteps;
        if (onProgressStep)
            onProgressStep();
    }
    void ProgressStop() override
    {
        progressPosition = 0;
        progressVisible = false;
    }
    void ShowOutcome(const QString &text, const QString &folder) override
    {
        outcomeText = text;
        outcomeFolder = folder;
    }
    void ShowGlyphWarnings(const QStringList &lines) override { glyphWarnings = lines; }
    void ShowCopyProblem(const QString &text) override { copyProblems << text; }
};

}   // namespace lbtest
