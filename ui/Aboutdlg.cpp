/*
 * Copies the component's texts and the system's user and computer names into a new about window.
 * Execute takes the window from CreateAboutWindow, shows it modally and destroys it on return, so
 * texts changed between two calls appear at the next one.
 */
#include "ui/Aboutdlg.h"

#include "ui/About.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

TAboutBoxDlg::TAboutBoxDlg(QObject *owner) : QObject(owner)
{}

QString TAboutBoxDlg::LoggedOnUserName()
{
    // The entry of the effective user is asked first; getpwuid gives null when there is none, and
    // the environment is used instead.
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    // The result is empty when neither variable is set.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

QString TAboutBoxDlg::LocalComputerName()
{
    return QSysInfo::machineHostName();
}

std::unique_ptr<TAboutBox> TAboutBoxDlg::CreateAboutWindow() const
{
    // The window may have a Qt parent besides the unique_ptr; deleting it through the pointer
    // takes it off the parent's list, so it is not deleted twice.
    auto window = std::make_unique<TAboutBox>(QApplication::activeWindow());
    window->ProductName->setText(ProductName);
    window->Version->setText(Version);
    window->Copyright->setText(Copyright);
    window->Comments->setText(Comments);
    window->setWindowTitle(QStringLiteral("About ") + ProductName);
    window->UserName->setText(LoggedOnUserName());
    window->ComputerName->setText(LocalComputerName());
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the label stays empty.
    if (!icon.isNull())
        window->ProgramIcon->setPixmap(icon.pixmap(QSize(40, 40), window->devicePixelRatioF()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

void TAboutBoxDlg::Execute()
{
    std::unique_ptr<TAboutBox> window = CreateAboutWindow();
    window->exec();
}
