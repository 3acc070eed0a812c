#pragma once
// A small IPv4 UDP endpoint: binds a receive port, reports each datagram through OnReceive
// on the UI thread, sends datagrams to one configured destination. Nothing is raised to the
// caller; every problem goes to OnError, or, when no handler is set, as a message to the
// display the owner sets (the built-in boxes). The built-in boxes of one endpoint never
// stand inside one another: reports that come in while one stands are summed up in one box
// after it. An error that leaves the owner's handlers goes to the display as well.

#include "store/MessageCoalescer.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class QSocketNotifier;

using DatagramBuffer = std::array<char, 8192>;
using DatagramHandler = std::function<void(const QString &host, quint16 port, const DatagramBuffer &buffer, int size)>;
using UdpErrorHandler = std::function<void(int errorNo, const QString &msg)>;
// A datagram refused on arrival (longer than the packet limit), with its sender, so that the
// owner can tell a report worth showing from a stranger's noise.
using UdpRefusedHandler = std::function<void(const QString &host, quint16 port, int errorNo, const QString &msg)>;
// Whether a sender's datagrams are wanted at all.
using UdpSenderCheck = std::function<bool(const QString &host)>;

class UdpEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit UdpEndpoint(QObject *parent = nullptr);
    ~UdpEndpoint() override;

    bool Active() const { return m_active; }
    void SetActive(bool value);

    quint16 RxPort = 65001;
    quint16 TxPort = 65000;
    QString TxIPAddr = QStringLiteral("localhost");

    void SetOnReceive(DatagramHandler h);
    void SetOnError(UdpErrorHandler h);
    // Without a handler a refused datagram is reported through OnError.
    void SetOnRefused(UdpRefusedHandler h);
    // With a check set, a datagram of a sender it turns down (also one too long) is dropped
    // unread: it reaches no handler and opens no box.
    void SetSenderCheck(UdpSenderCheck check);

    // Shows the endpoint's messages: the built-in handlers' boxes and the standard error
    // display of an error that left a handler. Without a display they are not shown.
    void SetDisplay(lb::MessageDisplay display);

    // Reports a problem as the endpoint's own reports go: to OnError, else the built-in box.
    void ReportError(int errorNo, const QString &msg);

    // Sends size bytes as one datagram to TxIPAddr:TxPort; returns the bytes sent, 0 on failure.
    int SendData(const char *data, int size);

    int PacketLimit() const { return m_packetLimit; }
    quint16 BoundPort() const { return m_boundPort; }   // actual port after binding (for RxPort 0)

    // Receive buffer asked of the system for each socket.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

private:
    void OpenSocket();
    void CloseSocket();
    void readPending();
    void readOne();
    void deliver(const QString &host, quint16 port, const DatagramBuffer &buffer, int size);

    bool m_active = false;
    int m_fd = -1;
    int m_packetLimit = 8192;
    quint16 m_boundPort = 0;
    QSocketNotifier *m_notifier = nullptr;
    DatagramHandler m_onReceive;
    UdpErrorHandler m_onError;
    UdpRefusedHandler m_onRefused;
    UdpSenderCheck m_senderCheck;
    lb::MessageDisplay m_display;
    lb::MessageCoalescer m_boxes;   // the built-in handlers' boxes
};

// Resolves a destination as SendData does: a dotted IPv4 address first, else a host name's
// first IPv4 address. Gives the address as dotted text, or the empty text when there is none
// (255.255.255.255 counts as none).
QString ResolveIPv4Host(const QString &name);
