// The HTTP core over real connections on 127.0.0.1: answers now and from another thread,
// HEAD, and each limit answered as designed while other clients are still served.

#include "net/HttpServer.h"
#include "tests/support/HttpClient.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The request path picks the kind of answer: "/later" comes from another thread after 50 ms,
// "/fail" throws, and any other path is answered at once with its method, path and q argument.
HttpServer::Handler echoHandler()
{
    return [](const HttpRequest &request, HttpServer::Done done) {
        if (request.path == "/later") {
            // The handler returns before this thread calls done, so done is captured by copy, and
            // nothing of the request, which is only a reference, is used in here.
            std::thread([done] {
                QThread::msleep(50);
                HttpReply reply;
                reply.body = "spaeter";
                done(std::move(reply));
            }).detach();
            return;
        }
        // The word "secret" is what the test looks for in the 500 reply, which must not repeat the
        // exception's text.
        if (request.path == "/fail")
            throw std::runtime_error("secret internal detail");
        HttpReply reply;
        reply.contentType = "text/plain";
        reply.body = request.method + ' ' + request.path + ' ' + request.arguments.value(QStringLiteral("q")).toUtf8();
        done(std::move(reply));
    };
}

class HttpServerTest : public ::testing::Test
{
protected:
    // Two threads apply to every test, whatever limits it passes in.
    void start(HttpLimits limits = {})
    {
        limits.threads = 2;
        server = std::make_unique<HttpServer>(limits, echoHandler());
        // Port 0 lets the system choose a free port, so the real one is known only after Start.
        ASSERT_EQ(server->Start(QStringLiteral("127.0.0.1"), 0), QString());
        port = server->Port();
        ASSERT_NE(port, 0);
    }
    std::unique_ptr<HttpServer> server;
    quint16 port = 0;
};

TEST_F(HttpServerTest, AnswersNowLaterAndHeadWithoutBody)
{
    start();
    // %C3%A4 is the percent-encoded UTF-8 of "ä"; the echo shows that q reaches the handler
    // decoded.
    lbtest::HttpResponse now = lbtest::Get(port, "/a?q=%C3%A4");
    EXPECT_EQ(now.status, 200);
    EXPECT_EQ(QString::fromUtf8(now.body), QStringLiteral("GET /a ä"));
    EXPECT_EQ(now.Header("X-Content-Type-Options"), "nosniff");

    lbtest::HttpResponse later = lbtest::Get(port, "/later");
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(later.body, "spaeter");

    lbtest::HttpResponse head = lbtest::Get(port, "/a", QStringLiteral("127.0.0.1"), "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());

    lbtest::HttpResponse failed = lbtest::Get(port, "/fail");
    EXPECT_EQ(failed.status, 500);
    EXPECT_FALSE(failed.body.contains("secret"));
    // The count takes in the HEAD request and the one that failed.
    EXPECT_EQ(server->Requests(), 4);
}

TEST_F(HttpServerTest, OversizedRequestsAreRefusedAndOthersServed)
{
    start();
    const QByteArray bigHeader = "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(20000, 'a') + "\r\n\r\n";
    EXPECT_NE(lbtest::Exchange(port, bigHeader).status, 200);   // 413/431 or closed
    // Content-Length equals the 20000 bytes that follow, so the request is well formed and only
    // its size is a reason to refuse it.
    const QByteArray bigBody = "POST /kiosk HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 20000\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\n\r\n"
        + QByteArray(20000, 'b');
    EXPECT_EQ(lbtest::Exchange(port, bigBody).status, 413);
    EXPECT_EQ(lbtest::Get(port, "/").status, 200);
}

TEST_F(HttpServerTest, PerAddressLimitLeavesOtherAddressesServed)
{
    HttpLimits limits;
    limits.perAddress = 4;
    start(limits);
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(lbtest::ConnectFrom(port, QStringLiteral("127.0.0.5")));
        ASSERT_GE(held.back(), 0);
    }
    QThread::msleep(100);   // the server has taken them all
    EXPECT_EQ(lbtest::Get(port, "/", QStringLiteral("127.0.0.5")).status, 0);
    EXPECT_EQ(lbtest::Get(port, "/", QStringLiteral("127.0.0.6")).status, 200);
    for (int fd : held)
        ::close(fd);
}

TEST_F(HttpServerTest, SlowClientIsCutOffWhileOthersAreServed)
{
    HttpLimits limits;
    limits.headerSeconds = 1;
    start(limits);
    // One byte of the request every 200 ms: never silent long, but not done in time either.
    const int slow = lbtest::ConnectFrom(port, QStringLiteral("127.0.0.7"));
    ASSERT_GE(slow, 0);
    // The request is 85 bytes long, so at 200 ms a byte it would take about 17 s, far beyond the
    // one second allowed for the header.
    const QByteArray request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + QByteArray(40, 'a') + "\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    qsizetype sent = 0;
    // MSG_NOSIGNAL makes a send on the closed connection fail with an error, which ends the loop;
    // without it SIGPIPE would end the test program.
    while (sent < request.size() && ::send(slow, request.constData() + sent, 1, MSG_NOSIGNAL) == 1) {
        ++sent;
        // Three bytes are sent after about 400 ms, so the slow connection is still within its
        // second while the other client is served.
        if (sent == 3) {
            EXPECT_EQ(lbtest::Get(port, "/").status, 200);   // others are served meanwhile
        }
        QThread::msleep(200);
    }
    EXPECT_LT(sent, request.size());   // the server closed it before it was whole
    EXPECT_LT(clock.elapsed(), 4000);
    ::close(slow);
}

}   // namespace
