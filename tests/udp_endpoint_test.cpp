// The UDP endpoint on real loopback sockets: activation, sending, arrival, size limits and
// the reports of its error event.

#include "net/SocketErrors.h"
#include "net/UdpEndpoint.h"
#include "store/Errors.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackSend.h"
#include "tests/support/MessageRecorder.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Arrival
{
    QString host;
    quint16 port;
    QByteArray data;
};

struct Report
{
    int errorNo;
    QString msg;
};

// An endpoint with recording handlers.
struct Endpoint
{
    // The handlers set in the constructor capture this, so an Endpoint must stay where it was
    // built and must not be copied or moved.
    UdpEndpoint udp;
    std::vector<Arrival> arrivals;
    std::vector<Report> reports;

    // Port 0 lets the system pick a free port, which keeps tests that run side by side from
    // colliding; BoundPort tells which one it was after activation.
    explicit Endpoint(quint16 rxPort = 0)
    {
        udp.RxPort = rxPort;
        udp.SetOnReceive([this](const QString &host, quint16 port, const DatagramBuffer &buffer, int size) {
            // Copies exactly size bytes out of the buffer, so the record stays valid after the
            // handler returns and does not include any unused rest of the buffer.
            arrivals.push_back({host, port, QByteArray(buffer.data(), size)});
        });
        udp.SetOnError([this](int errorNo, const QString &msg) { reports.push_back({errorNo, msg}); });
    }
};

// Runs the event loop a little longer after the expected arrivals, so that a datagram delivered
// twice would show up in the exact count that follows.
void settle(int ms = 100)
{
    lbtest::processEventsFor(ms);
}

using lbtest::sendDatagramFrom;

TEST(UdpEndpoint, ActivationBindsAFreePortAndRefusesASecondStart)
{
    Endpoint e;
    EXPECT_FALSE(e.udp.Active());
    // The limit can already be read while no socket is bound.
    EXPECT_EQ(e.udp.PacketLimit(), 8192);
    e.udp.SetActive(true);
    ASSERT_TRUE(e.udp.Active());
    const quint16 port = e.udp.BoundPort();
    EXPECT_NE(port, 0);
    EXPECT_TRUE(e.reports.empty());

    // The second start must change nothing but add one report: the endpoint stays active on the
    // same port. Number 0 marks a report that carries no system error code.
    e.udp.SetActive(true);
    ASSERT_EQ(e.reports.size(), 1u);
    EXPECT_EQ(e.reports[0].errorNo, 0);
    EXPECT_EQ(e.reports[0].msg, QStringLiteral("UDP: Socket not started because ist's already running"));
    EXPECT_TRUE(e.udp.Active());
    EXPECT_EQ(e.udp.BoundPort(), port);

    // The first socket is still the one that receives.
    sendDatagramFrom("127.0.0.1", port, "still here");
    ASSERT_TRUE(lbtest::waitFor([&] { return !e.arrivals.empty(); }, 2000));

    e.udp.SetActive(false);
    // Stopping twice is allowed and silent, unlike starting twice, so the number of reports stays
    // at one.
    e.udp.SetActive(false);
    EXPECT_FALSE(e.udp.Active());
    EXPECT_EQ(e.reports.size(), 1u);
}

TEST(UdpEndpoint, PortInUseLeavesTheEndpointInactive)
{
    Endpoint first;
    first.udp.SetActive(true);
    ASSERT_TRUE(first.udp.Active());

    // Asks for the very port the first endpoint holds, which makes the clash certain without a
    // fixed port number.
    Endpoint second(first.udp.BoundPort());
    second.udp.SetActive(true);
    EXPECT_FALSE(second.udp.Active());
    ASSERT_EQ(second.reports.size(), 1u);
    EXPECT_EQ(second.reports[0].errorNo, 0);
    EXPECT_EQ(second.reports[0].msg, QStringLiteral("UDP: Socket schon anderweitig gebunden oder nicht unterstützt."));

    // Once the port is free again the same endpoint binds it.
    const quint16 port = first.udp.BoundPort();
    // The port number was read while the first endpoint still held it. The failed start must leave
    // the second one usable, so it can be activated again without being set up anew.
    first.udp.SetActive(false);
    second.udp.SetActive(true);
    EXPECT_TRUE(second.udp.Active());
    EXPECT_EQ(second.udp.BoundPort(), port);
}

TEST(UdpEndpoint, DeliversEachDatagramOnceInArrivalOrderWithItsSender)
{
    Endpoint rx, tx;
    rx.udp.SetActive(true);
    tx.udp.SetActive(true);
    // The destination is known only after activation, since the receiver's port is chosen by the
    // system when it binds.
    tx.udp.TxPort = rx.udp.BoundPort();

    // The empty entry checks that a datagram of zero bytes still counts as an arrival. SendData
    // returns 0 for it, the same value as for a refusal, so only the empty report list at the end
    // tells the two apart.
    const QList<QByteArray> sent = {"first", "", QByteArray(12, 'x'), "fourth"};
    for (int i = 0; i < sent.size(); ++i) {
        // Even entries go to the name and odd ones to the address, so both ways of naming the
        // target are used on the same socket.
        tx.udp.TxIPAddr = i % 2 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
        EXPECT_EQ(tx.udp.SendData(sent[i].constData(), int(sent[i].size())), sent[i].size());
    }
    // Sent from a second loopback address, to show that the sender is read from each datagram and
    // not remembered from an earlier one.
    sendDatagramFrom("127.0.0.2", rx.udp.BoundPort(), "from .2");

    ASSERT_TRUE(lbtest::waitFor([&] { return rx.arrivals.size() >= 5; }, 2000));
    settle();
    ASSERT_EQ(rx.arrivals.size(), 5u);
    // The port must be the one the sender is bound to, which shows that it sends through its own
    // socket and could be answered there.
    for (int i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(rx.arrivals[i].data, sent[i]);
        EXPECT_EQ(rx.arrivals[i].host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(rx.arrivals[i].port, tx.udp.BoundPort());
    }
    EXPECT_EQ(rx.arrivals[4].host, QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(rx.reports.empty());
    EXPECT_TRUE(tx.reports.empty());
}

TEST(UdpEndpoint, DatagramsWaitForAHandlerThatIsBusy)
{
    Endpoint rx, tx;
    rx.udp.SetActive(true);
    tx.udp.SetActive(true);
    tx.udp.TxIPAddr = QStringLiteral("127.0.0.1");
    tx.udp.TxPort = rx.udp.BoundPort();

    // A hundred full pieces of a job arrive while the event loop does not run.
    const int count = 100;
    // This loop never lets events run, so 100 × 8091 = 809,100 bytes pile up before the first one
    // is delivered. With too small a receive buffer the system would drop datagrams without any
    // error on the sending side.
    for (int i = 0; i < count; ++i) {
        // The number stands at the front and dots fill the rest, so each piece can be recognised
        // and all have the same length.
        const QByteArray piece = QByteArray::number(i).leftJustified(8091, '.');
        ASSERT_EQ(tx.udp.SendData(piece.constData(), int(piece.size())), 8091);
    }
    ASSERT_TRUE(lbtest::waitFor([&] { return int(rx.arrivals.size()) >= count; }, 2000));
    // The dot after the number is part of the check: without it, piece 10 would also pass as piece
    // 1. Comparing by index checks the order as well.
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(rx.arrivals[size_t(i)].data.startsWith(QByteArray::number(i) + '.')) << i;
}

TEST(UdpEndpoint, DatagramsBeyondThePacketLimitAreRefusedAndReported)
{
    Endpoint rx, tx;
    rx.udp.SetActive(true);
    tx.udp.SetActive(true);
    tx.udp.TxIPAddr = QStringLiteral("127.0.0.1");
    tx.udp.TxPort = rx.udp.BoundPort();
    ASSERT_EQ(tx.udp.PacketLimit(), 8192);

    // Exactly at the limit a datagram is still sent; one byte more is refused before sending, with
    // 0 as the result and a report that names both sizes.
    const QByteArray full(8192, 'a');
    EXPECT_EQ(tx.udp.SendData(full.constData(), 8192), 8192);
    const QByteArray tooLong(8193, 'b');
    EXPECT_EQ(tx.udp.SendData(tooLong.constData(), 8193), 0);
    ASSERT_EQ(tx.reports.size(), 1u);
    EXPECT_EQ(tx.reports[0].errorNo, 0);
    EXPECT_EQ(tx.reports[0].msg, QStringLiteral("UDP SendData: Paket zu groß (8193, max.: 8192 Byte)."));

    // A longer datagram from elsewhere is reported on arrival and lost; the next one comes through.
    sendDatagramFrom("127.0.0.1", rx.udp.BoundPort(), QByteArray(9000, 'c'));
    // This datagram and the oversized one before it bypass SendData, whose own check would have
    // stopped the long one. The order matters, since the short one shows that the receiver has
    // recovered.
    sendDatagramFrom("127.0.0.1", rx.udp.BoundPort(), "after");
    ASSERT_TRUE(lbtest::waitFor([&] { return rx.arrivals.size() >= 2; }, 2000));
    settle();
    // Two arrivals, not three: the datagram of 9000 bytes is dropped as a whole, not handed over
    // cut to the limit.
    ASSERT_EQ(rx.arrivals.size(), 2u);
    EXPECT_EQ(rx.arrivals[0].data, full);
    EXPECT_EQ(rx.arrivals[1].data, QByteArray("after"));
    ASSERT_EQ(rx.reports.size(), 1u);
    EXPECT_EQ(rx.reports[0].errorNo, 0);
    EXPECT_EQ(rx.reports[0].msg, QStringLiteral("UDPOnReceive: Message too long"));
}

TEST(UdpEndpoint, SendDataChecksDestinationSocketAndHostInOrder)
{
    struct Case
    {
        QString address;
        bool active;
        QString report;
    };
    // The first case has neither destination nor socket and reports the destination, which proves
    // that check comes first. The third has a destination but no socket. The rest have both and
    // fail only when the host is resolved.
    const Case cases[] = {
        {QString(), false, QStringLiteral("UDP SendData: kein Ziel angegeben.")},
        {QString(), true, QStringLiteral("UDP SendData: kein Ziel angegeben.")},
        {QStringLiteral("127.0.0.1"), false, QStringLiteral("UDP SendData: kein Socket gebunden.")},
        {QStringLiteral("255.255.255.255"), true, QStringLiteral("UDP SendData: Ziel nicht gefunden.")},
        // names that cannot be host names are refused without asking a name server
        {QStringLiteral("kein host!"), true, QStringLiteral("UDP SendData: Ziel nicht gefunden.")},
        {QStringLiteral("a..b"), true, QStringLiteral("UDP SendData: Ziel nicht gefunden.")},
        {QStringLiteral("Müllerhost"), true, QStringLiteral("UDP SendData: Ziel nicht gefunden.")},
    };
    for (const Case &c : cases) {
        // A fresh endpoint for each case keeps the count at exactly one report.
        Endpoint e;
        e.udp.TxIPAddr = c.address;
        e.udp.TxPort = 9;
        if (c.active)
            e.udp.SetActive(true);
        EXPECT_EQ(e.udp.SendData("x", 1), 0) << c.address.toStdString();
        ASSERT_EQ(e.reports.size(), 1u) << c.address.toStdString();
        EXPECT_EQ(e.reports[0].errorNo, 0);
        EXPECT_EQ(e.reports[0].msg, c.report) << c.address.toStdString();
    }
    // Called directly, the resolver shows what SendData relies on: a name becomes an address, an
    // address comes back unchanged, and a refused host gives an empty string.
    EXPECT_EQ(ResolveIPv4Host(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ResolveIPv4Host(QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(ResolveIPv4Host(QStringLiteral("255.255.255.255")), QString());
}

TEST(UdpEndpoint, BuiltInHandlersShowMessageBoxes)
{
    lbtest::MessageRecorder recorder;
    // No handlers are set here, so the endpoint falls back on its own, which need only the display
    // function.
    UdpEndpoint rx;
    rx.SetDisplay(lbtest::seamDisplay);
    rx.RxPort = 0;
    rx.SetActive(true);
    // The second start provokes the error message at once; the datagram's message follows only
    // when the event loop runs. That fixes the order checked below.
    rx.SetActive(true);
    sendDatagramFrom("127.0.0.1", rx.BoundPort(), QByteArray(12, 'z'));
    ASSERT_TRUE(lbtest::waitFor([&] { return recorder.count() >= 2; }, 2000));
    ASSERT_EQ(recorder.count(), 2);
    EXPECT_EQ(recorder.messages()[0].title, QStringLiteral("UDPVela"));
    EXPECT_EQ(recorder.messages()[0].text,
              QStringLiteral("Error:\nUDP: Socket not started because ist's already running"));
    EXPECT_EQ(recorder.messages()[1].title, QStringLiteral("Mini_UDP"));
    // The sender's port differs from run to run, so the text is checked only before and after it.
    EXPECT_TRUE(recorder.messages()[1].text.startsWith(
        QStringLiteral("UDP Data Received\nOnReiceive not Assigned\nHost: 127.0.0.1\nPort: ")));
    EXPECT_TRUE(recorder.messages()[1].text.endsWith(QStringLiteral("\nSize: 12")));
    for (const lb::UserMessage &m : recorder.messages())
        EXPECT_EQ(m.buttons, lb::MessageButtons::Ok);
}

// An error that leaves the owner's receive handler stops at the endpoint: it goes to the
// display as the standard error display's message, and the next datagram still arrives.
TEST(UdpEndpoint, ErrorLeavingTheReceiveHandlerGoesToTheDisplayAndReceivingGoesOn)
{
    // Both lists are declared before the endpoint, so they outlive the handlers that refer to
    // them.
    std::vector<lb::UserMessage> shown;
    std::vector<QByteArray> arrived;
    UdpEndpoint rx;
    rx.RxPort = 0;
    rx.SetDisplay([&](const lb::UserMessage &message) { shown.push_back(message); });
    rx.SetOnReceive([&](const QString &, quint16, const DatagramBuffer &buffer, int size) {
        // The datagram is recorded before the throw, so the size is 1 only on the first call and
        // the second call returns normally.
        arrived.emplace_back(buffer.data(), size);
        if (arrived.size() == 1)
            throw EABSError(QStringLiteral("Die Datenbank ist gesperrt."));
    });
    rx.SetActive(true);
    sendDatagramFrom("127.0.0.1", rx.BoundPort(), "eins");
    // Waiting for the message before sending again makes sure the second datagram arrives after
    // the error, not together with the first.
    ASSERT_TRUE(lbtest::waitFor([&] { return !shown.empty(); }, 2000));
    sendDatagramFrom("127.0.0.1", rx.BoundPort(), "zwei");
    ASSERT_TRUE(lbtest::waitFor([&] { return arrived.size() == 2; }, 2000));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, lb::MessageIcon::Error);
    EXPECT_EQ(shown[0].title, lb::programName());
    EXPECT_EQ(shown[0].text, QStringLiteral("Die Datenbank ist gesperrt."));
    EXPECT_EQ(arrived[1], "zwei");
}

TEST(UdpEndpoint, SystemErrorsMapOntoTheTableOfTexts)
{
    struct Case
    {
        int error;
        const char *text;
    };
    // ENOENT is a real system error that has no entry in the table; it must give an empty text
    // rather than a wrong one.
    const Case cases[] = {
        {EADDRINUSE, "Address already in use"}, {EMSGSIZE, "Message too long"},
        {ECONNREFUSED, "Connection refused"},   {ECONNRESET, "Connection reset by peer"},
        {EAGAIN, "Operation would block"},      {ENETUNREACH, "Network is unreachable"},
        {EHOSTUNREACH, "No route to host"},     {EACCES, "Permission denied"},
        {ENOBUFS, "No buffer space available"}, {ENOENT, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SocketErrorText(c.error), QString::fromLatin1(c.text)) << c.error;
    // Zero, negative and unknown codes must also give an empty text, so a caller can tell by it
    // that there is nothing to show.
    for (int error : {0, -1, 10048})
        EXPECT_TRUE(SocketErrorText(error).isEmpty()) << error;
}

}   // namespace
