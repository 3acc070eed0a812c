/*
 * Turns a window into a drop target by filtering its events from outside, so the window class
 * needs no drag code. Drag enter and drop both ask the same static check for a usable file, and
 * the path found at the drop goes to the callback through a zero timer.
 */
#include "app/ResultsFileDrop.h"

#include "store/UserMessages.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

ResultsFileDrop::ResultsFileDrop(QWidget *window, std::function<void(const QString &)> dropped)
    : QObject(window), m_window(window), m_dropped(std::move(dropped))
{
    // Qt delivers drag events only to widgets that accept drops, so the filter would see none
    // without this.
    m_window->setAcceptDrops(true);
    m_window->installEventFilter(this);
}

QString ResultsFileDrop::DroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    // Folders and remote URLs are skipped: of a folder, a web link and two files, the first file
    // is returned.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

bool ResultsFileDrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::DragEnter) {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        if (DroppedFile(enter->mimeData()).isEmpty())
            return false;   // the window's own handling refuses it
        enter->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        // Taken as a copy, since the mime data may be gone when the timer fires.
        const QString file = DroppedFile(drop->mimeData());
        if (file.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The dialog opens once the drop has ended, not inside the drag and drop handling.
        QTimer::singleShot(0, this, lb::showingErrors([this, file] { m_dropped(file); }));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
