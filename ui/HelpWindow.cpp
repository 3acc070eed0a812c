/*
 * Shows a local HTML page in a top-level window built around a text browser. ShowHelpFile() loads
 * a page and brings the window to the front, while clicks on links pass through a handler that
 * decides whether the browser follows them.
 */
#include "ui/HelpWindow.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Lorbeerblatt - Hilfe"));
    resize(720, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    // Links within the help page and to files beside it are followed; links to other places
    // are not opened from here.
    Browser->setOpenLinks(false);
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) {
        // Relative links are resolved against the page now shown. A web address keeps its own
        // scheme and is dropped by the test below.
        const QUrl target = Browser->source().resolved(link);
        if (target.isLocalFile() || target.scheme().isEmpty())
            Browser->setSource(target);
    });
    layout->addWidget(Browser);
}

bool HelpWindow::ShowHelpFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    Browser->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    // Setting the same source again does not read the file anew; the reload does, so changes on
    // disk show up.
    Browser->reload();
    Browser->verticalScrollBar()->setValue(0);
    Browser->horizontalScrollBar()->setValue(0);
    // Clears just the minimized flag, so that a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    return true;
}

QString HelpWindow::CurrentFile() const
{
    return Browser->source().toLocalFile();
}
