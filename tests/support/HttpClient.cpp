/*
 * Composes HTTP requests, sends them over fresh loopback connections and takes the answers apart.
 * Get and PostForm build the request bytes for Exchange, which connects, sends, reads one answer
 * and closes. The time limit covers the reading of the answer, not the connecting or sending.
 */
#include "tests/support/HttpClient.h"

#include <QElapsedTimer>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lbtest {

QByteArray HttpResponse::Header(const QByteArray &name) const
{
    // Splitting at the line feed leaves a carriage return at the line ends, which trimmed takes
    // off the value. A first line such as "HTTP/1.1 200 OK" has no colon and is passed over.
    const QList<QByteArray> lines = head.split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

quint16 FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port is still 0 in address, which lets the kernel choose a free one; getsockname then
    // fills in its choice. Closing the socket gives the port back, so it is not reserved for the
    // caller. A failure returns 0.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

int ConnectFrom(quint16 port, const QString &from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding before connecting sets the address the server sees. The local port stays 0, so the
    // kernel picks it.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

HttpResponse ReadResponse(int socket, int timeoutMs)
{
    HttpResponse response;
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    qsizetype headEnd = -1;
    // The total size of head, separator and body; -1 while unknown, and for good without a
    // Content-Length, so that reading then goes on to the close or the time limit.
    qsizetype wanted = -1;
    while (clock.elapsed() < timeoutMs) {
        pollfd wait {socket, POLLIN, 0};
        // At least 1 ms, because the time may run out after the loop's check and poll takes a
        // negative timeout as no limit.
        if (::poll(&wait, 1, int(std::max<qint64>(1, timeoutMs - clock.elapsed()))) <= 0)
            break;
        char buffer[65536];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        data.append(buffer, qsizetype(got));
        // Searches all the data so far, since the blank line may be split between two reads. Once
        // found, the head is not parsed again.
        if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0) {
            response.head = data.left(headEnd);
            const QByteArray length = response.Header("Content-Length");
            // A head of 80 bytes with Content-Length 20 gives 80 + 4 + 20 = 104 bytes to wait for.
            if (!length.isEmpty())
                wanted = headEnd + 4 + length.toLongLong();
        }
        if (wanted >= 0 && data.size() >= wanted)
            break;
    }
    if (headEnd < 0)
        return response;
    // "HTTP/1.1 404 Not Found" gives 404 as its second part; value returns an empty array for a
    // missing part, which becomes 0.
    const QList<QByteArray> statusLine = response.head.left(response.head.indexOf('\r')).split(' ');
    response.status = statusLine.value(1).toInt();
    // After a timeout this is whatever part of the body has come, with the status set all the
    // same.
    response.body = data.mid(headEnd + 4);
    return response;
}

HttpResponse Exchange(quint16 port, const QByteArray &request, const QString &from, int timeoutMs)
{
    const int fd = ConnectFrom(port, from);
    if (fd < 0)
        return {};
    qsizetype sent = 0;
    while (sent < request.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a connection closed by the server into an error instead of a SIGPIPE that would end the
        // test program.
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    // Read even after a broken-off send, as the server may have answered before taking the whole
    // request.
    HttpResponse response = ReadResponse(fd, timeoutMs);
    ::close(fd);
    return response;
}

HttpResponse Get(quint16 port, const QByteArray &target, const QString &from, const QByteArray &method)
{
    return Exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", from);
}

HttpResponse PostForm(quint16 port, const QByteArray &target, const QByteArray &form, const QString &from)
{
    // The form goes out as given, so the caller encodes it. The length counts bytes: "a=1&b=2"
    // gives 7.
    return Exchange(port,
                    "POST " + target
                        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                        + QByteArray::number(form.size()) + "\r\n\r\n" + form,
                    from);
}

}   // namespace lbtest
