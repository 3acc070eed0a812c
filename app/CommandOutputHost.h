#pragma once
// The output commands' host on the command line: the paths and the printer the options name,
// no preview and no field names, progress as lines on standard error ("Urkunde 120 von
// 1000") and the outcome a run reports kept for the summary on standard output.

#include "certificate/OutputHost.h"

#include <QTextStream>

class CommandOutputHost : public OutputHost
{
public:
    explicit CommandOutputHost(QTextStream &err) : m_err(err) {}

    QString templatePath, resultsPath, webOutDir, resultsUrl, printerName;
    QString outcome;   // what the run reported when it ended (the web export's summary)

    QString TemplatePath() const override { return templatePath; }
    QString ResultsPath() const override { return resultsPath; }
    QString WebOutDir() const override { return webOutDir; }
    QString ResultsUrl() const override { return resultsUrl; }
    bool ShowPrintPreview() const override { return false; }
    bool ShowFieldNames() const override { return false; }
    QString PrinterName() const override { return printerName; }

    // The rows of the run, as the commands count them when they start.
    int Total() const { return m_total; }

    void ProgressStart(int maximum) override;
    void ProgressStep() override;
    void ProgressStop() override {}
    void ShowOutcome(const QString &text, const QString &folder) override;
    void ShowGlyphWarnings(const QStringList &lines) override;

    // Writes "<what> done von total" for the first and the last step and about every
    // hundredth one between, so that a run of thousands stays readable in a log.
    void Progress(const QString &what, int done, int total);

private:
    QTextStream &m_err;
    int m_total = 0;
    int m_done = 0;
};
