#include "net/UdpEndpoint.h"

#include "net/SocketErrors.h"
#include "store/Errors.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A name that can never resolve is refused before the resolver is asked, so a typo in the
// destination never waits on a name server.
bool plausibleHostName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 253)
        return false;
    for (const QByteArray &label : name.split('.')) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (char c : label) {
            const bool ok =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
            if (!ok)
                return false;
        }
    }
    return true;
}

bool resolveIPv4(const QString &name, in_addr &address)
{
    const QByteArray text = name.toLatin1();
    if (inet_pton(AF_INET, text.constData(), &address) == 1)
        return address.s_addr != INADDR_NONE;
    if (name.toUtf8() != text || !plausibleHostName(text))
        return false;

    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(text.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address.s_addr != INADDR_NONE;
}

QString dottedText(const in_addr &address)
{
    const auto *b = reinterpret_cast<const unsigned char *>(&address.s_addr);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

}   // namespace

UdpEndpoint::UdpEndpoint(QObject *parent) : QObject(parent)
{}

UdpEndpoint::~UdpEndpoint()
{
    CloseSocket();
}

void UdpEndpoint::SetActive(bool value)
{
    if (value)
        OpenSocket();
    else
        CloseSocket();
}

void UdpEndpoint::SetOnReceive(DatagramHandler h)
{
    m_onReceive = std::move(h);
}
void UdpEndpoint::SetOnError(UdpErrorHandler h)
{
    m_onError = std::move(h);
}
void UdpEndpoint::SetOnRefused(UdpRefusedHandler h)
{
    m_onRefused = std::move(h);
}

void UdpEndpoint::SetDisplay(lb::MessageDisplay display)
{
    m_display = display;
    m_boxes.SetDisplay(std::move(display));
}

void UdpEndpoint::SetSenderCheck(UdpSenderCheck check)
{
    m_senderCheck = std::move(check);
}

void UdpEndpoint::OpenSocket()
{
    if (m_active) {
        ReportError(0, QStringLiteral("UDP: Socket not started because ist's already running"));
        return;
    }

    [&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd < 0) {
            ReportError(0, QStringLiteral("UDP: Socket kann nicht angelegt werden."));
            return;
        }

        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(RxPort);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ReportError(0, QStringLiteral("UDP: Socket schon anderweitig gebunden oder nicht unterstützt."));
            ::close(fd);
            return;
        }

        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        if (!notifier->isValid()) {
            delete notifier;
            ReportError(0, QStringLiteral("UDP: Socket kann nicht ausgewählt werden."));
            ::close(fd);
            return;
        }
        connect(notifier, &QSocketNotifier::activated, this, &UdpEndpoint::readPending);

        m_fd = fd;
        m_notifier = notifier;
        m_active = true;

        socklen_t len = sizeof local;
        m_boundPort =
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 ? ntohs(local.sin_port) : RxPort;

        // Room for a long job's datagrams while the handler is busy (storing rows, say) and
        // does not read; the system caps the request at its own maximum.
        const int receiveBuffer = ReceiveBufferBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);

        // The packet limit never exceeds what the socket can buffer in either direction.
        for (int option : {SO_SNDBUF, SO_RCVBUF}) {
            int size = 0;
            socklen_t optionLength = sizeof size;
            if (::getsockopt(fd, SOL_SOCKET, option, &size, &optionLength) == 0 && optionLength == sizeof size
                && size < m_packetLimit)
                m_packetLimit = size;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }();

    QThread::msleep(10);
}

void UdpEndpoint::CloseSocket()
{
    if (!m_active)
        return;
    // The notifier may be the one whose signal is running right now.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    m_boundPort = 0;
    m_active = false;
}

void UdpEndpoint::readPending()
{
    if (!m_active)
        return;
    // The notification's handler: an error of the owner's handlers ends here, since no
    // exception may unwind through Qt's event dispatch, and goes to the display.
    QString error;
    try {
        readOne();
        return;
    } catch (const ELorbeerblatt &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Interner Fehler: unbekannte Ausnahme.");
    }
    if (m_display)
        m_display(lb::standardErrorMessage(error));
}

void UdpEndpoint::readOne()
{
    // Each call has its own buffer: a handler that runs an event loop lets the next
    // datagram in before it returns, and must not find its bytes overwritten.
    DatagramBuffer buffer;
    sockaddr_in from {};
    socklen_t fromLength = sizeof from;
    const ssize_t received = ::recvfrom(m_fd, buffer.data(), static_cast<size_t>(m_packetLimit), MSG_TRUNC,
                                        reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (received < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            return;   // woken without a datagram waiting
        // A reset or refused connection met while reading (an ICMP answer to an earlier
        // datagram) says nothing about the datagrams to come.
        if (error == ECONNRESET || error == ECONNREFUSED)
            return;
        const QString text = SocketErrorText(error);
        if (!text.isEmpty())
            ReportError(0, QStringLiteral("UDPOnReceive: ") + text);
        return;
    }
    const QString host = dottedText(from.sin_addr);
    if (m_senderCheck && !m_senderCheck(host))
        return;
    if (received > m_packetLimit) {
        // Longer than the limit: what was read is only its start, so the datagram is dropped.
        const QString msg = QStringLiteral("UDPOnReceive: ") + SocketErrorText(EMSGSIZE);
        if (m_onRefused)
            m_onRefused(host, ntohs(from.sin_port), 0, msg);
        else
            ReportError(0, msg);
        return;
    }
    deliver(host, ntohs(from.sin_port), buffer, static_cast<int>(received));
}

void UdpEndpoint::deliver(const QString &host, quint16 port, const DatagramBuffer &buffer, int size)
{
    if (m_onReceive) {
        m_onReceive(host, port, buffer, size);
        return;
    }
    m_boxes.Report({lb::MessageIcon::None, QStringLiteral("Mini_UDP"),
                    QStringLiteral("UDP Data Received\nOnReiceive not Assigned\nHost: %1\nPort: %2\nSize: %3")
                        .arg(host)
                        .arg(port)
                        .arg(size),
                    lb::MessageButtons::Ok});
}

void UdpEndpoint::ReportError(int errorNo, const QString &msg)
{
    if (m_onError) {
        m_onError(errorNo, msg);
        return;
    }
    m_boxes.Report(
        {lb::MessageIcon::None, QStringLiteral("UDPVela"), QStringLiteral("Error:\n") + msg, lb::MessageButtons::Ok});
}

int UdpEndpoint::SendData(const char *data, int size)
{
    if (TxIPAddr.isEmpty()) {
        ReportError(0, QStringLiteral("UDP SendData: kein Ziel angegeben."));
        return 0;
    }
    if (!m_active) {
        ReportError(0, QStringLiteral("UDP SendData: kein Socket gebunden."));
        return 0;
    }
    if (size > m_packetLimit) {
        ReportError(0, QStringLiteral("UDP SendData: Paket zu groß (%1, max.: %2 Byte).").arg(size).arg(m_packetLimit));
        return 0;
    }
    in_addr address {};
    if (!resolveIPv4(TxIPAddr, address)) {
        ReportError(0, QStringLiteral("UDP SendData: Ziel nicht gefunden."));
        return 0;
    }
    if (size < 0 || (!data && size > 0)) {
        ReportError(-1, QStringLiteral("UDP SendData: ") + SocketErrorText(EINVAL));
        return 0;
    }

    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(TxPort);
    const ssize_t sent =
        ::sendto(m_fd, data, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    if (sent < 0) {
        const QString text = SocketErrorText(errno);
        if (!text.isEmpty())
            ReportError(-1, QStringLiteral("UDP SendData: ") + text);
        return 0;
    }
    return static_cast<int>(sent);
}

QString ResolveIPv4Host(const QString &name)
{
    in_addr address {};
    return resolveIPv4(name, address) ? dottedText(address) : QString();
}
