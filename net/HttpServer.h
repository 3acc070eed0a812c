#pragma once
// An HTTP/1.1 server on libmicrohttpd for a network full of strangers: a pool of threads,
// limits on connections in total and per address, on the size of a request and on the time
// a client may take, and one handler that sees every complete request. The handler answers at
// once or later from any thread (a reply that has to be rendered first); the connection waits
// meanwhile without holding a thread. Nothing of a request reaches the file system here.

#include "net/HttpLimits.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

struct MHD_Daemon;

struct HttpRequest
{
    QByteArray method;                   // "GET", "HEAD", "POST", ...
    QByteArray path;                     // without the query, as sent (not decoded)
    QHash<QString, QString> arguments;   // query arguments and, for a form POST, its fields
    QString peer;                        // the client's address, as text ("127.0.0.1", "::1")
    QByteArray body;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    void AddHeader(const QByteArray &name, const QByteArray &value) { headers.append({name, value}); }

    // A German page with a title and a paragraph, for errors (escaped here).
    static HttpReply Page(int status, const QString &title, const QString &text);
};

class HttpServer
{
public:
    // Answers a request: call done once, on any thread, now or later.
    using Done = std::function<void(HttpReply &&reply)>;
    using Handler = std::function<void(const HttpRequest &request, Done done)>;

    HttpServer(HttpLimits limits, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Listens on the address (empty: every address, IPv4 and IPv6) and port (0: one the
    // system chooses). Returns an empty text, or the German reason it cannot listen.
    QString Start(const QString &address, quint16 port);
    // Stops listening and closes every connection; waits for answers still being made.
    void Stop();
    bool Running() const { return m_daemon != nullptr; }
    quint16 Port() const { return m_port; }

    qint64 Requests() const { return m_requests; }

    // The open-file limit raised so that this many connections fit; returns the limit reached.
    static long RaiseOpenFileLimit(long wanted);

    struct HeaderDeadlines;   // new connections and the time they have for their request (HttpServer.cpp)

private:
    friend struct HttpServerCallbacks;

    HttpLimits m_limits;
    Handler m_handler;
    MHD_Daemon *m_daemon = nullptr;
    quint16 m_port = 0;
    std::atomic<qint64> m_requests {0};
    std::atomic<int> m_open {0};   // answers asked for and not yet given
    std::atomic<bool> m_stopping {false};
    std::unique_ptr<HeaderDeadlines> m_deadlines;
};
