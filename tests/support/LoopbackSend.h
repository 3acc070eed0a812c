#pragma once
// Datagrams sent from a plain socket, for senders other than the program's own endpoints.

#include <QByteArray>
#include <QtGlobal>

namespace lbtest {

// Sends data to port on 127.0.0.1 from a socket bound to the loopback address source
// (e.g. "127.0.0.2"); fails the test when the socket cannot be bound or the datagram not sent.
void sendDatagramFrom(const char *source, quint16 port, const QByteArray &data);

}   // namespace lbtest
