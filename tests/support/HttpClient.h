#pragma once
// A plain HTTP/1.1 client on blocking sockets for the server's tests and benchmark: any
// request bytes, sent from a chosen loopback address, with a time limit on the answer.

#include <QByteArray>
#include <QString>

namespace lbtest {

struct HttpResponse
{
    int status = 0;   // 0: no answer (refused, closed or timed out)
    QByteArray head, body;
    QByteArray Header(const QByteArray &name) const;   // the first such header's value
};

// A port on 127.0.0.1 that nobody listens on just now (for a program started with it).
quint16 FreePort();
// A connected socket to 127.0.0.1:port whose own address is `from`; -1 when that fails.
int ConnectFrom(quint16 port, const QString &from = QStringLiteral("127.0.0.1"));
// Reads one answer from the socket (with Content-Length, or up to the close).
HttpResponse ReadResponse(int socket, int timeoutMs = 10000);
// Sends the bytes on a new connection and reads the answer; the connection is closed after.
HttpResponse Exchange(quint16 port, const QByteArray &request, const QString &from = QStringLiteral("127.0.0.1"),
                      int timeoutMs = 10000);
// GET (or another method) of the target with "Connection: close".
HttpResponse Get(quint16 port, const QByteArray &target, const QString &from = QStringLiteral("127.0.0.1"),
                 const QByteArray &method = "GET");
// A form POST (application/x-www-form-urlencoded).
HttpResponse PostForm(quint16 port, const QByteArray &target, const QByteArray &form,
                      const QString &from = QStringLiteral("127.0.0.1"));

}   // namespace lbtest
