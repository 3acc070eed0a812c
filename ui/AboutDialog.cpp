/*
 * Fills a fresh about window from the component's texts and from the system, centres it on the
 * primary screen and runs it modally. The window lives only for one Execute call, so texts changed
 * later show up at the next call.
 */
#include "ui/AboutDialog.h"

#include "ui/AboutBox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

AboutDialog::AboutDialog(QObject *owner) : QObject(owner)
{}

QString AboutDialog::LoggedOnUserName()
{
    // The entry points to storage that a later getpwuid call may overwrite, so the name is copied
    // into a QString at once.
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

QString AboutDialog::LocalComputerName()
{
    return QSysInfo::machineHostName();
}

std::unique_ptr<AboutBox> AboutDialog::CreateAboutWindow() const
{
    auto window = std::make_unique<AboutBox>(QApplication::activeWindow());
    window->ProductName->setText(ProductName);
    window->Version->setText(Version);
    window->Copyright->setText(Copyright);
    window->Comments->setText(Comments);
    window->setWindowTitle(QStringLiteral("About ") + ProductName);
    window->UserName->setText(LoggedOnUserName());
    window->ComputerName->setText(LocalComputerName());
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        window->ProgramIcon->setPixmap(icon.pixmap(QSize(40, 40), window->devicePixelRatioF()));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // On an available area of 1920 x 1080 from (0, 0), the 373 x 234 window goes to (773,
        // 423).
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    return window;
}

void AboutDialog::Execute()
{
    std::unique_ptr<AboutBox> window = CreateAboutWindow();
    window->exec();
}
