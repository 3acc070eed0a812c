#pragma once
// Importing a results file from the main window: asks for the file when none is given, lets
// the import dialog choose its columns, waits for a running print run, export or job, asks
// before results are replaced, imports with the window's progress bar and reports the outcome.

#include "store/ResultsImport.h"

#include <QObject>
#include <functional>

class CommandGate;
class QWidget;

class InteractiveImport : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<QString()> resultsPath;   // the configured results file
        std::function<void(int total)> progressStart;
        std::function<void(int done)> progressValue;
        std::function<void()> progressStop;
        std::function<void()> imported;   // the results file holds the imported rows
    };

    // window: the parent of the dialogs.
    InteractiveImport(CommandGate &gate, Hooks hooks, QWidget *window);

    // Imports file through the import dialog; without a file, asks for one first.
    void Start(const QString &file);

private:
    void run(const ImportOptions &options);

    CommandGate &m_gate;
    Hooks m_hooks;
    QWidget *m_window;
};
