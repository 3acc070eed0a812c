// A flood on the job port: 100,000 datagrams of every size (empty to 60,000 bytes) from the
// configured peer 127.0.0.1 and from 127.0.0.2, sent flat out from a second thread while the
// intake runs on the UI thread and every box stands 20 ms with its own event loop, as a real
// one does. Prints what was read, the boxes shown and how deep they stood, the longest pause
// of the event loop, the peak memory, and how long a normal job took afterwards.
//
//   ./build/bin/bench_udp_flood [datagrams]

#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/JobIntake.h"
#include "store/UserMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int boundSocket(const char *address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from {};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, address, &from.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0)
        return -1;
    return fd;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = bench::countArgument(argc, argv, 1, 100000);

    QTemporaryDir dir;
    if (!bench::copySampleJobFiles(dir.path()))
        return 1;
    const QString templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
    const QString resultsPath = dir.filePath(QStringLiteral("Results.abs"));

    int boxes = 0, depth = 0, deepest = 0;
    lb::setMessagePresenter([&](const lb::UserMessage &) {
        ++boxes;
        deepest = std::max(deepest, ++depth);
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return lb::MessageAnswer::Ok;
    });

    DataCore core;
    CommandGate gate;
    int jobs = 0;
    JobIntake intake(
        core, gate, [&] { return templatePath; }, [&] { return resultsPath; }, [&](OutputKind) { ++jobs; });
    intake.SetDisplay([](const lb::UserMessage &message) { lb::showMessage(message); });
    if (!bench::openLoopbackIntake(intake))
        return 1;
    int delivered = 0;
    intake.UDPJson.SetOnReceive([&](const QString &host, quint16 port, const DatagramBuffer &buffer, int size) {
        ++delivered;
        intake.UDPJsonReceive(host, port, buffer, size);
    });

    // The longest time the event loop did not come round to a 5 ms timer.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });

    const int sizes[] = {0, 1, 512, 8192, 9000, 60000};
    std::atomic<bool> done {false};
    std::atomic<int> sentOk {0};
    const quint16 port = intake.UDPJson.BoundPort();
    QElapsedTimer floodClock;
    floodClock.start();
    sinceTick.start();
    ticker.start(5);
    std::thread sender([&] {
        const int peer = boundSocket("127.0.0.1"), stranger = boundSocket("127.0.0.2");
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        const QByteArray payload(60000, 'x');
        for (int i = 0; i < count; ++i) {
            const int fd = i % 2 ? stranger : peer;
            const int size = sizes[(i / 2) % std::size(sizes)];
            if (::sendto(fd, payload.constData(), size_t(size), 0, reinterpret_cast<sockaddr *>(&to), sizeof to)
                == size)
                ++sentOk;
        }
        ::close(peer);
        ::close(stranger);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sender.join();
    const qint64 floodMs = floodClock.elapsed();
    // Whatever is still buffered is read, the boxes close, the collected garbage times out.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    ticker.stop();

    QElapsedTimer jobClock;
    jobClock.start();
    const QByteArray job = "{\"JIDS\":\"LBB1A62693C\",\"DBNAMES\":{\"CLEAR\":\"ALL\",\"ADD\":[{\"RID\":\"R1\","
                           "\"AID\":\"A1\",\"NNAME\":\"Danach\"}],\"PRINT\":\"START\"},\"SDIJ\":\"LBB1A62693C\"}";
    intake.UDPJsonTx.SendData(job.constData(), int(job.size()));
    while (jobs == 0 && jobClock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const qint64 jobMs = jobClock.elapsed();

    std::printf("flood: %d datagrams sent in %lld ms (%d accepted by the system), sizes 0 to 60000 bytes\n", count,
                static_cast<long long>(floodMs), sentOk.load());
    std::printf("  read from other senders and dropped: %d\n", intake.ForeignDatagrams());
    std::printf("  delivered from the peer to the intake: %d\n", delivered);
    std::printf("  boxes shown: %d, deepest nesting: %d\n", boxes, deepest);
    std::printf("  longest pause of the event loop: %lld ms\n", static_cast<long long>(longestGap));
    std::printf("  peak memory: %.1f MB\n", bench::peakMemoryMb());
    std::printf("  next job carried out: %s, %lld ms after it was sent\n", jobs == 1 ? "yes" : "NO",
                static_cast<long long>(jobMs));
    intake.DataModuleDestroy();
    return jobs == 1 && deepest <= 1 ? 0 : 1;
}
