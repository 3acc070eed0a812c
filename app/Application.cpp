/*
 * Turns an exception that escapes from event delivery into a shown error and the result false, and
 * sets up the program name and Qt's German texts. notify hands over to the static DeliverEvent,
 * which runs QApplication's own delivery inside DeliverShowingErrors.
 */
#include "app/Application.h"

#include "store/Errors.h"
#include "store/UserMessages.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

bool DeliverShowingErrors(const std::function<bool()> &deliver)
{
    try {
        return deliver();
    } catch (const ELorbeerblatt &error) {
        lb::showStandardError(error.message());
    } catch (const std::exception &error) {
        lb::showStandardError(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return DeliverEvent(receiver, event);
}

bool Application::DeliverEvent(QObject *receiver, QEvent *event)
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The qualified call bypasses virtual dispatch. A plain application->notify would come back
    // through Application::notify and recurse without end.
    return DeliverShowingErrors([&] { return application->QApplication::notify(receiver, event); });
}

QString ProgramNameFromExecutable()
{
    // completeBaseName keeps inner dots ("Lorbeerblatt.test" stays distinct from "Lorbeerblatt").
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool InstallGermanQtTexts(QCoreApplication &application)
{
    // The application is the parent and deletes the translator at its end, so only a failed load
    // needs the delete below.
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
