/*
 * Takes the user from a results file to imported rows and reports how it went. Start checks the
 * target, settles the file and its columns, and hands the chosen options to the command gate; run,
 * called at once or later, asks about replacing, imports and shows the outcome. The window is
 * reached through the hooks, and both steps read the target path from them afresh.
 */
#include "app/InteractiveImport.h"

#include "certificate/CommandGate.h"
#include "store/MissingFileHint.h"
#include "store/ResultsTable.h"
#include "store/UserMessages.h"
#include "ui/ImportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace {

const QString Title = QStringLiteral("Ergebnisse importieren");

}   // namespace

InteractiveImport::InteractiveImport(CommandGate &gate, Hooks hooks, QWidget *window)
    : QObject(window), m_gate(gate), m_hooks(std::move(hooks)), m_window(window)
{}

void InteractiveImport::Start(const QString &file)
{
    // Nothing to import into: said before the file and its columns are chosen.
    const QString missing = lb::missingResultsFileHint(m_hooks.resultsPath());
    if (!missing.isEmpty()) {
        lb::showError(Title, QStringLiteral("Die Ergebnisse können nicht importiert werden.\n\n") + missing);
        return;
    }
    QString path = file;
    if (path.isEmpty()) {
        QFileDialog open(m_window, Title);
        open.setObjectName(QStringLiteral("ImportOpen"));
        open.setOption(QFileDialog::DontUseNativeDialog);
        open.setAcceptMode(QFileDialog::AcceptOpen);
        open.setFileMode(QFileDialog::ExistingFile);
        open.setNameFilter(QStringLiteral("Ergebnislisten (*.csv *.txt *.tsv *.xlsx *.ods);;Alle Dateien (*)"));
        open.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        if (open.exec() != QDialog::Accepted || open.selectedFiles().isEmpty())
            return;
        path = open.selectedFiles().constFirst();
    }
    ImportDialog dialog(m_window);
    if (!dialog.Load(path) || dialog.exec() != QDialog::Accepted)
        return;
    // The import writes the results: it waits for a running print run, export or job.
    const ImportOptions options = dialog.Options();
    // The gate may run this after the window and this object are gone; the guarded pointer is then
    // null and nothing happens. The options are copied because the dialog ends with Start.
    QPointer<InteractiveImport> self(this);
    m_gate.RunOrDefer([self, options] {
        if (self)
            self->run(options);
    });
}

void InteractiveImport::run(const ImportOptions &importOptions)
{
    // Replacing deletes what an organiser has entered: only when the user says so, asked here
    // where the count is that of the moment of writing.
    const QString resultsPath = m_hooks.resultsPath();
    // Without replace the count is taken as 0, so adding rows asks nothing.
    const int rows = importOptions.replace ? ResultsTable::Count(resultsPath) : 0;
    if (rows > 0) {
        const QString question =
            (rows == 1 ? QStringLiteral("Das Ergebnis in %2 wird durch die Zeilen der Datei ersetzt. Fortfahren?")
                       : QStringLiteral("Alle %1 Ergebnisse in %2 werden durch die Zeilen der Datei ersetzt. "
                                        "Fortfahren?"))
                .arg(rows)
                .arg(QDir::toNativeSeparators(resultsPath));
        if (lb::showMessage({lb::MessageIcon::Question, Title, question, lb::MessageButtons::YesNo})
            != lb::MessageAnswer::Yes)
            return;
    }
    ImportOptions options = importOptions;
    bool started = false;
    // The total is known only from the first call, so the bar is started there. The lambda refers
    // to started in this stack frame and must not be kept beyond this function.
    options.progress = [this, &started](int done, int total) {
        if (!started) {
            m_hooks.progressStart(total);
            started = true;
        }
        m_hooks.progressValue(done);
    };
    const ImportSummary summary = ResultsImport::Import(options, resultsPath);
    // Called even if no progress was reported or the import failed, so the hook must cope with a
    // stop without a start.
    m_hooks.progressStop();
    if (summary.Ok())
        lb::showMessage({lb::MessageIcon::Information, Title, summary.Report(), lb::MessageButtons::Ok});
    else
        lb::showMessage({lb::MessageIcon::Error, Title, summary.error, lb::MessageButtons::Ok});
    // This hook may be unset; the others are called without a check.
    if (summary.Ok() && m_hooks.imported)
        m_hooks.imported();
}
