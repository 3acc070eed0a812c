#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace {

QString runtimeFolder()
{
    // The per-user runtime folder (XDG_RUNTIME_DIR, mode 0700); Qt falls back to a private
    // folder below the temporary folder when it is not set.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

}   // namespace

SingleInstance::SingleInstance(const QString &exeFileName, QObject *parent)
    : QObject(parent), m_programTitle(QFileInfo(exeFileName).completeBaseName()), m_baseName(exeFileName)
{
    // A copy that already listens answers at once.
    if (connectToRunningInstance(0)) {
        m_anotherInstanceRuns = true;
        return;
    }

    m_lock = std::make_unique<QLockFile>(LockFilePath());
    // Only a lock whose owner process is gone counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() == QLockFile::LockFailedError) {
        m_lock->removeStaleLockFile();
        locked = m_lock->tryLock(0);
    }
    if (locked) {
        startServer();
        return;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        // The lock cannot be made at all (folder not writable ...): run without the guard.
        m_lock.reset();
        return;
    }
    // A living copy holds the lock but may still be starting: give it time to listen.
    m_anotherInstanceRuns = true;
    connectToRunningInstance(2000);
    m_lock.reset();
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::LockFilePathFor(const QString &exeFileName)
{
    return runtimeFolder() + QLatin1Char('/') + exeFileName + QStringLiteral(".lock");
}

QString SingleInstance::ServerNameFor(const QString &exeFileName)
{
    return runtimeFolder() + QLatin1Char('/') + exeFileName + QStringLiteral(".socket");
}

bool SingleInstance::connectToRunningInstance(int waitMs)
{
    // A socket file without a server refuses at once; waitMs is for a copy still starting.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(ServerName());
        if (socket->waitForConnected(1000)) {
            m_peer = std::move(socket);
            return true;
        }
        if (clock.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool SingleInstance::RaiseRunningInstance()
{
    if (!m_peer)
        return false;
    m_peer->write(RaiseRequest);
    const bool sent = m_peer->waitForBytesWritten(1000);
    m_peer->disconnectFromServer();
    m_peer.reset();
    return sent;
}

void SingleInstance::startServer()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left behind belongs to a copy that has gone.
    QLocalServer::removeServer(ServerName());
    if (!m_server->listen(ServerName()))
        return;   // the guard still holds the lock; later copies end without a window raised
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto readRequest = [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64)
                        socket->abort();   // not one of ours
                    return;
                }
                const QByteArray line = socket->readLine(64);
                socket->disconnectFromServer();
                if (line == RaiseRequest) {
                    bringMainWindowForward();
                    emit RaiseRequested();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, readRequest);
            readRequest();
        }
    });
}

void SingleInstance::bringMainWindowForward()
{
    QWidget *window = m_mainWindow;
    if (!window)
        return;
    if (window->isMinimized()) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    } else {
        window->raise();
    }
    window->activateWindow();
}

SingleInstanceGuard::SingleInstanceGuard(SingleInstance &instance)
{
    if (!instance.AnotherInstanceRuns())
        return;
    instance.RaiseRunningInstance();
    m_mustEnd = true;
}
