/*
 * Sends a single UDP datagram over loopback from a chosen source address.
 */
#include "tests/support/LoopbackSend.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lbtest {

void sendDatagramFrom(const char *source, quint16 port, const QByteArray &data)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    // The bind makes the receiver see source as the sender; the port is left at 0 for the kernel
    // to pick.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from), 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // A datagram goes out whole or not at all, so one call is enough. Empty data sends an empty
    // datagram and passes as 0 == 0.
    ASSERT_EQ(::sendto(fd, data.constData(), size_t(data.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
              data.size());
    ::close(fd);
}

}   // namespace lbtest
