#pragma once
// The application object: a QApplication whose event delivery shows every error that
// leaves an event handler in the standard error display and then goes on. The handlers
// catch their own errors (lb::showingErrors), since Qt does not support an exception that
// unwinds through its event dispatch; this is only the last net for one that was missed.

#include <QApplication>
#include <functional>

// Runs one delivery; an ELorbeerblatt or std::exception that leaves it is shown with
// lb::showStandardError and the delivery counts as not handled. Anything else is passed on.
bool DeliverShowingErrors(const std::function<bool()> &deliver);

class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The delivery that notify does: QApplication's own, with errors shown.
    static bool DeliverEvent(QObject *receiver, QEvent *event);
};

// The program name: the running executable's file name without folder and extension.
QString ProgramNameFromExecutable();

// Loads Qt's own German texts (file and print dialogs, edit field menus), since the program
// speaks German whatever the desktop's language. False when they are not installed.
bool InstallGermanQtTexts(QCoreApplication &application);
