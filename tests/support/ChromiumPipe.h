#pragma once
// Headless Chromium driven over its DevTools pipe (--remote-debugging-pipe): one page, its
// commands and events as JSON, for tests that need a real browser to fill a form.

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace lbtest {

class ChromiumPipe
{
public:
    // Starts Chromium with a fresh profile and a page of the given width (CSS pixels).
    explicit ChromiumPipe(int width, int height = 844);
    ~ChromiumPipe();
    ChromiumPipe(const ChromiumPipe &) = delete;
    ChromiumPipe &operator=(const ChromiumPipe &) = delete;

    // Whether the browser is there and its page attached; otherwise why not.
    bool Ready() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }

    // Sends a command to the page and waits for its result (an empty object on a failure).
    QJsonObject Command(const QString &method, const QJsonObject &params = {});
    // Waits for an event of the page for which matches holds; an empty object after timeoutMs.
    QJsonObject WaitForEvent(const QString &method, const std::function<bool(const QJsonObject &params)> &matches,
                             int timeoutMs = 20000);

private:
    QJsonObject send(const QString &method, const QJsonObject &params, bool toPage);
    bool readMessage(QJsonObject &message, int timeoutMs);

    QTemporaryDir m_profile;
    QProcess m_process;
    int m_toBrowser = -1, m_fromBrowser = -1;
    int m_nextId = 1;
    QString m_session;
    QString m_error;
    QByteArray m_buffer;
    std::vector<QJsonObject> m_events;   // events that came while waiting for a result
};

}   // namespace lbtest
