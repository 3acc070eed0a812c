#pragma once
// Single-instance guard. The first copy of an executable holds a lock file and listens on a
// local socket, both named after the executable's file name in the user's runtime folder.
// A later copy of the same executable finds that socket, asks the first copy to show its
// main window and ends. Copies under other file names use other names and do not meet.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // exeFileName: the file name of the running executable, without folder.
    explicit SingleInstance(const QString &exeFileName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The executable's file name without its extension.
    QString ProgramTitle() const { return m_programTitle; }
    bool AnotherInstanceRuns() const { return m_anotherInstanceRuns; }

    // The window that a later copy brings forward (restored when minimised, else raised).
    void SetMainWindow(QWidget *window) { m_mainWindow = window; }

    // Path of the lock file and of the local socket (the same folder, the same base name).
    QString LockFilePath() const { return LockFilePathFor(m_baseName); }
    QString ServerName() const { return ServerNameFor(m_baseName); }
    static QString LockFilePathFor(const QString &exeFileName);
    static QString ServerNameFor(const QString &exeFileName);

    // The request a later copy sends; any other text is ignored.
    static constexpr const char *RaiseRequest = "raise\n";

    // Asks the running copy to show its main window; true when the request was delivered.
    bool RaiseRunningInstance();

signals:
    // A later copy asked to be shown in its stead (after the main window was brought forward).
    void RaiseRequested();

private:
    bool connectToRunningInstance(int timeoutMs);
    void startServer();
    void bringMainWindowForward();

    QString m_programTitle;
    QString m_baseName;
    bool m_anotherInstanceRuns = false;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalSocket> m_peer;   // connection to the running copy
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_mainWindow;
};

// The guard component of the main window: on creation, when another copy runs, it asks
// that copy to come forward. This copy then has to end without writing its settings.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(SingleInstance &instance);
    bool MustEnd() const { return m_mustEnd; }

private:
    bool m_mustEnd = false;
};
