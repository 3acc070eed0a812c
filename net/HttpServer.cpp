/*
 * Runs a libmicrohttpd daemon and turns its callbacks into one handler call per accepted request.
 * The access callback is entered several times for a request: it first creates a RequestState,
 * then gathers the body, then calls the handler with the request and a Done function. If the
 * answer is there when the handler returns, it is queued at once; otherwise the connection is
 * suspended until Done, on whatever thread, stores the reply and resumes it. The state's mutex
 * decides between these two ways. HeaderDeadlines watches slow new connections beside this, and
 * has to exist before the daemon starts and outlive it.
 */
#include "net/HttpServer.h"

#include <QHostAddress>
#include <QThread>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// What the access handler keeps of one request between its calls.
struct RequestState
{
    // Guards started, suspended, ready and reply, which the daemon's thread and the thread that
    // calls Done both touch.
    std::mutex mutex;
    // The handler gets a reference to this, not a copy. It stays valid while a copy of Done is
    // held, because Done shares ownership of the state.
    HttpRequest request;
    bool started = false;     // handed to the handler
    bool tooLarge = false;    // more than the limit arrived
    bool suspended = false;   // waits for an answer made on another thread
    bool ready = false;       // the answer is there
    HttpReply reply;
    MHD_Connection *connection = nullptr;
};

using StatePointer = std::shared_ptr<RequestState>;

// Called by the library when the last reference to the response is gone, which may be long after
// queueReply() has returned.
void releaseBody(void *body)
{
    delete static_cast<QByteArray *>(body);
}

MHD_Result queueReply(MHD_Connection *connection, const HttpReply &reply)
{
    // The library sends the reply's own bytes: the response holds a reference to them until
    // it is sent, so a certificate from the cache or the large results page is not copied
    // once per client.
    auto *body = new QByteArray(reply.body);
    // constData() matters here: a non-const data() would detach the shared array and copy the
    // bytes after all. The cast only satisfies the library's parameter type.
    MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
        size_t(body->size()), const_cast<char *>(body->constData()), &releaseBody, body);
    // Without a response the library has not taken over the body, so it is freed here. MHD_NO
    // makes the library close the connection.
    if (!response) {
        delete body;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.constData());
    // The pages carry everything they need; nothing else is to be loaded, framed or guessed.
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    for (const auto &header : reply.headers)
        MHD_add_response_header(response, header.first.constData(), header.second.constData());
    const MHD_Result result = MHD_queue_response(connection, unsigned(reply.status), response);
    // Gives up only this function's reference; a queued response lives on until it is sent.
    MHD_destroy_response(response);
    return result;
}

// The first of several equal keys wins. A key without a value, as in "?a", is kept with an empty
// text, so it can still be told from a missing one.
MHD_Result collectValue(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *arguments = static_cast<QHash<QString, QString> *>(cls);
    if (key && !arguments->contains(QString::fromUtf8(key)))
        arguments->insert(QString::fromUtf8(key), value ? QString::fromUtf8(value) : QString());
    return MHD_YES;
}

// The 4 stands for the colon, the blank and the line end: "Host" with "a.de" counts 4 + 4 + 4 = 12
// bytes.
MHD_Result measureHeader(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *bytes = static_cast<size_t *>(cls);
    *bytes += (key ? std::strlen(key) : 0) + (value ? std::strlen(value) : 0) + 4;
    return MHD_YES;
}

// Takes the library's own log messages and drops them.
void discardLog(void *, const char *, va_list)
{}

}   // namespace

// A new connection has headerSeconds from its start to send its first request whole, however
// slowly it trickles: the library's own time-out only counts silence. A watcher thread shuts
// down the socket of one that is late; the library then closes it as any other. The socket
// is only shut down while the library still holds it open (it reports the close first).
struct HttpServer::HeaderDeadlines
{
    struct Entry
    {
        // Belongs to the library, which also closes it; here it is only remembered.
        int socket = -1;
        std::chrono::steady_clock::time_point started;
        bool due = true;   // the request has not arrived yet
    };

    // The thread starts in the body, when the mutex, the table and the flag it uses have been
    // constructed.
    explicit HeaderDeadlines(int seconds) : limit(std::chrono::seconds(seconds))
    {
        watcher = std::thread([this] { watch(); });
    }
    // The flag is set under the lock and the thread is joined before the members go, so watch()
    // cannot touch them afterwards.
    ~HeaderDeadlines()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }
    HeaderDeadlines(const HeaderDeadlines &) = delete;
    HeaderDeadlines &operator=(const HeaderDeadlines &) = delete;

    // Assigns rather than inserts, so an address the library uses again for a new connection
    // starts with a fresh time.
    void Opened(MHD_Connection *connection, int socket)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open[connection] = {socket, std::chrono::steady_clock::now(), true};
    }
    // The entry stays in the table but watch() passes it over from now on; later requests on the
    // same connection have no such deadline.
    void Arrived(MHD_Connection *connection)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = open.find(connection);
        if (found != open.end())
            found->second.due = false;
    }
    // Takes the same lock as watch(). Once this returns, the descriptor number can be given to
    // another connection without being shut down by mistake.
    void Closed(MHD_Connection *connection)
    {
        std::lock_guard<std::mutex> lock(mutex);
        open.erase(connection);
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            // Looks at the table about four times a second, so a limit of 10 s takes effect up to
            // roughly a quarter of a second late. The wait releases the lock and lets the
            // callbacks in.
            wake.wait_for(lock, std::chrono::milliseconds(250));
            const auto now = std::chrono::steady_clock::now();
            for (auto &[connection, entry] : open) {
                if (entry.due && now - entry.started > limit) {
                    // Cleared first, so a connection that is still listed at the next round is not
                    // shut down again.
                    entry.due = false;
                    ::shutdown(entry.socket, SHUT_RDWR);
                }
            }
        }
    }

    const std::chrono::steady_clock::duration limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::unordered_map<MHD_Connection *, Entry> open;
    bool stopping = false;
    std::thread watcher;
};

// The library takes plain function pointers, so these are static and get the server through cls.
struct HttpServerCallbacks
{
    // The context pointer tells the calls of one request apart: null on the first, afterwards the
    // StatePointer made there. MHD_YES without a queued reply means that the request goes on.
    static MHD_Result access(void *cls, MHD_Connection *connection, const char *url, const char *method, const char *,
                             const char *uploadData, size_t *uploadSize, void **context)
    {
        auto *server = static_cast<HttpServer *>(cls);
        if (!*context) {
            auto state = std::make_shared<RequestState>();
            state->connection = connection;
            state->request.method = QByteArray(method);
            QByteArray path(url);
            state->request.path = path;
            size_t headerBytes = path.size();
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &measureHeader, &headerBytes);
            // Only noted here. The 413 page follows when the body has been read, and the handler
            // never sees the request.
            if (headerBytes > size_t(server->m_limits.requestBytes))
                state->tooLarge = true;
            if (const MHD_ConnectionInfo *info =
                    MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
                state->request.peer = QHostAddress(info->client_addr).toString();
            }
            server->m_deadlines->Arrived(connection);
            *context = new StatePointer(std::move(state));
            return MHD_YES;
        }
        const StatePointer state = *static_cast<StatePointer *>(*context);
        // A chunk that would take body and path past the limit is dropped, and so are all chunks
        // after it, so the stored body stays bounded. Setting the size to 0 reports the chunk as
        // consumed; otherwise the library would offer it again.
        if (*uploadSize > 0) {
            if (!state->tooLarge
                && qsizetype(*uploadSize) + state->request.body.size() + state->request.path.size()
                    <= qsizetype(server->m_limits.requestBytes))
                state->request.body.append(uploadData, qsizetype(*uploadSize));
            else
                state->tooLarge = true;
            *uploadSize = 0;
            return MHD_YES;
        }
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // The way back after a resume: Done has stored the reply, and this call on the
            // daemon's thread queues it.
            if (state->ready) {
                state->suspended = false;
                return queueReply(connection, state->reply);
            }
            if (state->started)
                return MHD_YES;   // woken without an answer: keep waiting
            // Set before the handler runs, so a further call for this request cannot start it
            // twice.
            state->started = true;
        }
        // Counts each request once, including those refused just below.
        ++server->m_requests;
        if (state->tooLarge)
            return queueReply(
                connection,
                HttpReply::Page(413, QStringLiteral("Anfrage zu groß"), QStringLiteral("Diese Anfrage ist zu groß.")));
        if (server->m_stopping)
            return queueReply(connection,
                              HttpReply::Page(503, QStringLiteral("Server wird beendet"),
                                              QStringLiteral("Der Urkunden-Server wird gerade beendet.")));
        // Arguments of the address come first and form fields only fill gaps: "?x=1" with the body
        // "x=2" leaves x at 1.
        MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectValue, &state->request.arguments);
        if (state->request.method == "POST") {
            const char *type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
            // Compares only the start, since a charset may follow the type.
            if (type && QByteArray(type).startsWith("application/x-www-form-urlencoded")) {
                QByteArray form = state->request.body;
                // QUrlQuery leaves a plus as it is, while forms send it for a blank. Replacing it
                // before decoding keeps real plus signs, which arrive as %2B: "a+b%2Bc" becomes "a
                // b+c".
                form.replace('+', ' ');
                const QUrlQuery query(QString::fromUtf8(form));
                for (const auto &item : query.queryItems(QUrl::FullyDecoded))
                    if (!state->request.arguments.contains(item.first))
                        state->request.arguments.insert(item.first, item.second);
            }
        }

        // Raised before the handler runs, because Done may be called before it returns. Each path
        // of the handler has to end in Done; otherwise the connection stays suspended and Stop()
        // waits forever.
        ++server->m_open;
        HttpServer::Done done = [server, state](HttpReply &&reply) {
            // The first answer wins. A second call, such as the error page after a handler that
            // answered and then threw, changes nothing and does not lower m_open again.
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->ready)
                return;
            state->reply = std::move(reply);
            state->ready = true;
            // Not yet suspended means that access() is still on its way; it then finds ready set
            // and queues the reply itself.
            if (state->suspended)
                MHD_resume_connection(state->connection);
            --server->m_open;
        };
        try {
            server->m_handler(state->request, done);
        } catch (...) {
            // A reply never shows what went wrong inside.
            done(HttpReply::Page(500, QStringLiteral("Fehler"),
                                 QStringLiteral("Das ging nicht. Bitte später noch einmal versuchen.")));
        }
        // Checking ready and suspending happen under one lock. Without it, Done could slip in
        // between, find nothing to resume, and leave the connection asleep with its answer made.
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->ready)
            return queueReply(connection, state->reply);
        state->suspended = true;
        // A suspended connection is neither polled nor timed out, so a slow answer is not cut off
        // by idleSeconds.
        MHD_suspend_connection(connection);
        return MHD_YES;
    }

    // If the library cannot name the socket, no entry is made and the connection has no deadline;
    // the later Closed() then finds nothing to erase.
    static void connectionEvent(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
    {
        HttpServer::HeaderDeadlines &deadlines = *static_cast<HttpServer *>(cls)->m_deadlines;
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
                deadlines.Opened(connection, info->connect_fd);
        } else {
            deadlines.Closed(connection);
        }
    }

    static void completed(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
    {
        // Drops only the library's share of the state; a Done still held elsewhere keeps the rest
        // alive. The pointer is null if access() was never reached, which delete accepts.
        delete static_cast<StatePointer *>(*context);
        *context = nullptr;
    }
};

// Both texts are escaped, so callers pass plain text and not HTML. The title is used twice, and
// filling both places in one call keeps percent signs in it harmless.
HttpReply HttpReply::Page(int status, const QString &title, const QString &text)
{
    HttpReply reply;
    reply.status = status;
    reply.body = QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                "<title>%1</title></head><body><h1>%1</h1><p>%2</p>"
                                "<p><a href=\"/\">Zur Startseite</a></p></body></html>\n")
                     .arg(escaped(title), escaped(text))
                     .toUtf8();
    return reply;
}

HttpServer::HttpServer(HttpLimits limits, Handler handler) : m_limits(limits), m_handler(std::move(handler))
{}

HttpServer::~HttpServer()
{
    Stop();
}

// Raises the soft limit as far as the hard limit allows and never lowers it. Wanting 2112 with a
// soft limit of 1024 gives 2112 under a hard limit of 4096, but 1500 under one of 1500. Returns -1
// when the limit cannot be read.
long HttpServer::RaiseOpenFileLimit(long wanted)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != RLIM_INFINITY && rlim_t(wanted) > limit.rlim_cur) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(wanted) : std::min(rlim_t(wanted), limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because setting it may fail; the result is what really holds.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? wanted : long(limit.rlim_cur);
}

QString HttpServer::Start(const QString &address, quint16 port)
{
    // A running server counts as success and keeps its old address and port; a change needs Stop()
    // first.
    if (m_daemon)
        return QString();
    m_stopping = false;
    // Every connection is a file descriptor; leave room for the files the program itself opens.
    const long files = RaiseOpenFileLimit(long(m_limits.connections) + 64);
    // With 2048 wanted and only 1024 files granted, 960 connections remain. A failed query gives
    // -1 - 64 = -65, which the lower bound turns into 16.
    const int connections = int(std::max(16L, std::min(long(m_limits.connections), files - 64)));
    const int threads = m_limits.threads > 0 ? m_limits.threads : std::max(1, QThread::idealThreadCount());

    sockaddr_storage socketAddress {};
    bool specific = !address.trimmed().isEmpty();
    bool ipv6 = false;
    if (specific) {
        // Accepts only literal addresses; a host name gives a null address and the message below.
        const QHostAddress host(address.trimmed());
        if (host.isNull())
            return QStringLiteral("\"%1\" ist keine IP-Adresse.").arg(address);
        if (host.protocol() == QAbstractSocket::IPv6Protocol) {
            ipv6 = true;
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&socketAddress);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            const Q_IPV6ADDR bytes = host.toIPv6Address();
            // These bytes are already in network order and are copied as they are, while
            // toIPv4Address() in the other branch returns host order and needs htonl().
            std::memcpy(&in6->sin6_addr, bytes.c, 16);
        } else {
            auto *in4 = reinterpret_cast<sockaddr_in *>(&socketAddress);
            in4->sin_family = AF_INET;
            in4->sin_port = htons(port);
            in4->sin_addr.s_addr = htonl(host.toIPv4Address());
        }
    }

    m_deadlines = std::make_unique<HeaderDeadlines>(m_limits.headerSeconds);
    const auto start = [&](unsigned flags) {
        const unsigned base = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
        // The options are variable arguments, so each value must have exactly the type the library
        // reads, hence the casts, and the list must close with MHD_OPTION_END. With an explicit
        // address the library takes the port from it, not from the port parameter. Memory per
        // connection is twice requestBytes but at least 32 KiB: 16 KiB gives 32, 40 KiB would give
        // 80.
        return MHD_start_daemon(
            base | flags, port, nullptr, nullptr, &HttpServerCallbacks::access, this, MHD_OPTION_THREAD_POOL_SIZE,
            unsigned(threads), MHD_OPTION_CONNECTION_LIMIT, unsigned(connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
            unsigned(m_limits.perAddress), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
            size_t(std::max(32 * 1024, 2 * m_limits.requestBytes)), MHD_OPTION_CONNECTION_TIMEOUT,
            unsigned(m_limits.idleSeconds), MHD_OPTION_NOTIFY_CONNECTION, &HttpServerCallbacks::connectionEvent, this,
            MHD_OPTION_NOTIFY_COMPLETED, &HttpServerCallbacks::completed, nullptr, MHD_OPTION_EXTERNAL_LOGGER,
            &discardLog, nullptr, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024U, MHD_OPTION_SOCK_ADDR,
            specific ? reinterpret_cast<sockaddr *>(&socketAddress) : nullptr, MHD_OPTION_END);
    };
    // The IPv6 flag has to match the family of the address. Without an address one socket for both
    // families is tried first; if the port is taken, the second try fails too and the message
    // below is returned.
    if (specific)
        m_daemon = start(ipv6 ? unsigned(MHD_USE_IPv6) : 0U);
    else if (!(m_daemon = start(MHD_USE_DUAL_STACK)))
        m_daemon = start(0);   // a system without IPv6
    if (!m_daemon)
        return QStringLiteral("Der Urkunden-Server kann nicht auf %1, Port %2 lauschen. Läuft er schon, oder "
                              "nutzt ein anderes Programm diesen Port?")
            .arg(specific ? address : QStringLiteral("allen Adressen"))
            .arg(port);
    // Reads the port really bound, which differs from the requested one when that was 0 and the
    // system chose.
    if (const MHD_DaemonInfo *info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT))
        m_port = info->port;
    return QString();
}

// Must not be called from within a handler that has yet to answer, as the loop would wait for that
// very answer. Does nothing when the server is not running.
void HttpServer::Stop()
{
    if (!m_daemon)
        return;
    // Answers still being made are waited for: a connection waiting for one must be woken
    // before the daemon may end.
    m_stopping = true;
    while (m_open > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Closing the remaining connections still calls connectionEvent(), which uses m_deadlines;
    // that is why the deadlines go last.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_deadlines.reset();
}
