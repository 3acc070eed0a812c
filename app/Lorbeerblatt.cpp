// Lorbeerblatt: certificates for running events.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/MessageBoxPresenter.h"
#include "app/Program.h"
#include "app/SingleInstance.h"
#include "app/icons/ProgramIcons.h"
#include "store/UserMessages.h"

#include <QFileInfo>
#include <memory>

int main(int argc, char **argv)
{
    // Options such as --import run without any window, guard or UDP port.
    if (CommandLine::Wanted(argc, argv))
        return CommandLine::Run(argc, argv);

    Application app(argc, argv);
    const QString programName = ProgramNameFromExecutable();
    lb::setProgramName(programName);
    QApplication::setOrganizationName(QStringLiteral("QOM"));
    // Also when started through a link of another name (the start command on the PATH).
    QApplication::setApplicationName(programName);
    QApplication::setWindowIcon(ProgramIcons::Application());
    QGuiApplication::setDesktopFileName(QStringLiteral("lorbeerblatt"));   // data/lorbeerblatt.desktop
    InstallMessageBoxPresenter();
    InstallGermanQtTexts(app);

    // A second copy of this executable brings the first one forward and ends here, before
    // any window exists and without touching the settings.
    SingleInstance previousInstance(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    SingleInstanceGuard justOne(previousInstance);
    if (justOne.MustEnd())
        return 0;

    // An error while the windows are being created is shown, and the program cannot start.
    std::unique_ptr<Program> program;
    if (!DeliverShowingErrors([&program] {
            program = std::make_unique<Program>();
            return true;
        }))
        return 1;
    MainWindow &formMain = program->Window();
    previousInstance.SetMainWindow(&formMain);
    QObject::connect(&formMain, &MainWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    formMain.show();
    return app.exec();
}
