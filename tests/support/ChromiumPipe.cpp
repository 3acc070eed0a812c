/*
 * Starts a headless Chromium as a child process and talks to it over two pipes, in JSON messages
 * that each end with a zero byte. The constructor looks for a page and attaches to it, which gives
 * the session id that Command puts into its messages. send matches a result to its command by id
 * and keeps the events it reads meanwhile in m_events, where WaitForEvent looks before it reads
 * on. All calls block the calling thread.
 */
#include "tests/support/ChromiumPipe.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace lbtest {

ChromiumPipe::ChromiumPipe(int width, int height)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        m_error = QStringLiteral("chromium is not installed");
        return;
    }
    int toBrowser[2], fromBrowser[2];
    // Close-on-exec keeps the browser from inheriting the parent's ends. If it held the write end
    // of its own command pipe, it would never see that pipe end.
    if (::pipe2(toBrowser, O_CLOEXEC) != 0 || ::pipe2(fromBrowser, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipes");
        return;
    }
    // From here the object owns these two ends; the destructor closes each one that is not -1.
    m_toBrowser = toBrowser[1];
    m_fromBrowser = fromBrowser[0];
    const int childIn = toBrowser[0], childOut = fromBrowser[1];
    // The browser reads commands on descriptor 3 and writes answers on 4.
    m_process.setChildProcessModifier([childIn, childOut] {
        ::dup2(childIn, 3);
        ::dup2(childOut, 4);
    });
    QStringList args = {QStringLiteral("--headless"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--remote-debugging-pipe"),
                        QStringLiteral("--user-data-dir=") + m_profile.path(),
                        QStringLiteral("--window-size=%1,%2").arg(width).arg(height)};
    // Chromium refuses to start as root while its sandbox is on.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("about:blank");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child has its copies of the descriptors once start returns, so the parent gives up its
    // own. An open childOut here would keep the answer pipe from ever reporting its end, and
    // readMessage would sit out its time limit after a browser crash.
    m_process.start(chromium, args);
    ::close(childIn);
    ::close(childOut);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("chromium did not start");
        return;
    }
    QJsonObject targets;
    QElapsedTimer clock;
    clock.start();
    QString target;
    // The page may not exist yet just after the start, so the list is asked for again until it
    // does. No session exists so far, hence toPage is false. With several pages the last one
    // listed wins.
    while (target.isEmpty() && clock.elapsed() < 20000) {
        targets = send(QStringLiteral("Target.getTargets"), {}, false);
        for (const QJsonValue &info : targets.value(QStringLiteral("targetInfos")).toArray())
            if (info[QStringLiteral("type")].toString() == QLatin1String("page"))
                target = info[QStringLiteral("targetId")].toString();
    }
    if (target.isEmpty()) {
        m_error = QStringLiteral("chromium has no page");
        return;
    }
    // With flatten, the page's messages travel on this same pipe and are told apart by their
    // sessionId.
    m_session = send(QStringLiteral("Target.attachToTarget"),
                     {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}}, false)
                    .value(QStringLiteral("sessionId"))
                    .toString();
    if (m_session.isEmpty())
        m_error = QStringLiteral("chromium's page cannot be attached");
    // The factor of 2 renders a width of 390 CSS pixels on 780 device pixels.
    Command(QStringLiteral("Emulation.setDeviceMetricsOverride"),
            {{QStringLiteral("width"), width},
             {QStringLiteral("height"), height},
             {QStringLiteral("deviceScaleFactor"), 2},
             {QStringLiteral("mobile"), true}});
}

ChromiumPipe::~ChromiumPipe()
{
    // Closed by its own command, the browser ends with all its helper processes, so the
    // profile folder can go.
    if (m_toBrowser >= 0 && m_process.state() != QProcess::NotRunning) {
        // Written directly instead of through send, because the sign of success is the end of the
        // process, not an answer.
        const QByteArray close =
            QJsonDocument(QJsonObject {{QStringLiteral("id"), m_nextId++},
                                       {QStringLiteral("method"), QStringLiteral("Browser.close")}})
                .toJson(QJsonDocument::Compact)
            + '\0';
        // The result may be ignored: a browser that did not get the command is killed below.
        [[maybe_unused]] const ssize_t written = ::write(m_toBrowser, close.constData(), size_t(close.size()));
        m_process.waitForFinished(10000);
    }
    if (m_toBrowser >= 0)
        ::close(m_toBrowser);
    if (m_fromBrowser >= 0)
        ::close(m_fromBrowser);
    // Last resort after the 10 seconds above. The process has to be gone before m_profile,
    // destroyed after this body, removes its folder.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Takes one message off the front of m_buffer and fills the buffer from the pipe as needed; false
// on timeout, error or a closed pipe.
bool ChromiumPipe::readMessage(QJsonObject &message, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The buffer comes before the pipe, since one read may bring several messages: after two
        // arrive together, the second call returns without polling.
        const qsizetype end = m_buffer.indexOf('\0');
        if (end >= 0) {
            // Bytes that are no JSON object give an empty object, still counted as a message.
            message = QJsonDocument::fromJson(m_buffer.left(end)).object();
            m_buffer.remove(0, end + 1);
            return true;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd wait {m_fromBrowser, POLLIN, 0};
        if (::poll(&wait, 1, int(left)) <= 0)
            return false;
        char chunk[65536];
        // A read returns at most 64 KiB, so a longer message arrives in pieces and the loop goes
        // on until its zero byte is there.
        const ssize_t got = ::read(m_fromBrowser, chunk, sizeof chunk);
        if (got <= 0)
            return false;
        m_buffer.append(chunk, qsizetype(got));
    }
}

QJsonObject ChromiumPipe::send(const QString &method, const QJsonObject &params, bool toPage)
{
    // An id is used once, so a late answer to a command that timed out cannot be taken for the
    // answer to a newer one.
    const int id = m_nextId++;
    QJsonObject command {
        {QStringLiteral("id"), id}, {QStringLiteral("method"), method}, {QStringLiteral("params"), params}};
    if (toPage)
        command.insert(QStringLiteral("sessionId"), m_session);
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0';
    if (::write(m_toBrowser, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return {};
    QJsonObject message;
    // The 20 seconds apply to each message, so arriving events extend the wait.
    while (readMessage(message, 20000)) {
        // Events carry no id and read as 0, which matches no command because ids start at 1. An
        // error answer has no "result" and so gives an empty object.
        if (message.value(QStringLiteral("id")).toInt() == id)
            return message.value(QStringLiteral("result")).toObject();
        // Late answers have no "method" and are dropped here.
        if (message.contains(QStringLiteral("method")))
            m_events.push_back(message);
    }
    return {};
}

QJsonObject ChromiumPipe::Command(const QString &method, const QJsonObject &params)
{
    return send(method, params, true);
}

// An event that came before the call counts too. The one found is used up, while the others stay
// in m_events in their order for later calls.
QJsonObject ChromiumPipe::WaitForEvent(const QString &method,
                                       const std::function<bool(const QJsonObject &params)> &matches, int timeoutMs)
{
    const auto fits = [&](const QJsonObject &event) {
        return event.value(QStringLiteral("method")).toString() == method
            && matches(event.value(QStringLiteral("params")).toObject());
    };
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (fits(*it)) {
            // Copied first, because erase invalidates the iterator.
            const QJsonObject found = it->value(QStringLiteral("params")).toObject();
            m_events.erase(it);
            return found;
        }
    }
    QElapsedTimer clock;
    clock.start();
    QJsonObject message;
    // Here the limit covers the whole wait: each read gets only the time that is left.
    while (clock.elapsed() < timeoutMs && readMessage(message, int(timeoutMs - clock.elapsed()))) {
        if (fits(message))
            return message.value(QStringLiteral("params")).toObject();
        if (message.contains(QStringLiteral("method")))
            m_events.push_back(message);
    }
    return {};
}

}   // namespace lbtest
