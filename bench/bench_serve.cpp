// Load on the finish-line server: the shipped sample certificate for 10,000 athletes, served
// by a child process bound to 2 cores and then to all cores, asked by 100 concurrent clients
// spread over the loopback addresses 127.0.0.2 to 127.0.0.250 (so the per-address limits
// hold): certificate PDFs per second uncached and from the cache with p50/p99 latency, the
// results page, the server's peak memory, and whether 1,000 idle slow connections keep
// others from being served.
//
//   build/bin/bench_serve [athletes]     (default 10000)

#include "bench/BenchRuns.h"
#include "bench/BenchSupport.h"
#include "net/CertificateServer.h"
#include "store/FileCopy.h"
#include "tests/support/HttpClient.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Addresses = 249;   // 127.0.0.2 .. 127.0.0.250

QString clientAddress(int i)
{
    return QStringLiteral("127.0.0.%1").arg(2 + i % Addresses);
}

// The server process: serves until its standard input closes.
int runServer(int cores, const QString &project)
{
    ServeSettings settings;
    settings.bind = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port, so the real number is known only after Start and
    // has to be reported to the parent.
    settings.port = 0;
    settings.limits.threads = cores;
    settings.pin = QStringLiteral("000000");
    CertificateServer server(settings);
    server.SetFiles(project + QStringLiteral("/Templates/UTemplate001.abs"),
                    project + QStringLiteral("/Results/Results.abs"));
    const QString failed = server.Start(QStringLiteral("127.0.0.1"), 0);
    if (!failed.isEmpty()) {
        QTextStream(stderr) << failed << "\n";
        return 1;
    }
    // The parent waits for this line and takes its second word as the port, so nothing else may be
    // written to standard output before it.
    QTextStream(stdout) << "port " << server.Port() << Qt::endl;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        // A result of 0 means that the parent closed its end of the pipe, or ended itself, so the
        // server does not outlive it. Bytes that do arrive are read and dropped.
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// Failed requests have their latency recorded too, so perSecond takes them off the count: 2,000
// requests with 50 failures in 10 s make 195 per second. The percentiles do include them.
struct Load
{
    double seconds = 0;
    std::vector<double> latencies;   // ms
    int failures = 0;

    double perSecond() const { return double(latencies.size() - size_t(failures)) / seconds; }
    double percentile(double p) const
    {
        if (latencies.empty())
            return 0;
        std::vector<double> sorted = latencies;
        std::sort(sorted.begin(), sorted.end());
        // The index is p times the count, cut off at the last element: for p = 0.5 and 2,000
        // values it is 1000. Without the limit, p = 1 would read past the end.
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
};

// count requests by `clients` threads; request(i) names the target of request i.
Load load(quint16 port, int clients, int count, const std::function<QByteArray(int)> &target)
{
    Load result;
    std::mutex mutex;
    std::atomic<int> next {0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    for (int c = 0; c < clients; ++c) {
        // The threads hold references to locals of this function and to target, which is why they
        // are joined before it returns. target is called from many threads at once and must not
        // change shared data.
        threads.emplace_back([&] {
            std::vector<double> mine;
            int failed = 0;
            // Drawing numbers from one counter hands out each request once and lets quick threads
            // take more of them. A thread stops at its first number that reaches count.
            for (int i = next++; i < count; i = next++) {
                QElapsedTimer one;
                one.start();
                const lbtest::HttpResponse response = lbtest::Get(port, target(i), clientAddress(i));
                mine.push_back(double(one.nsecsElapsed()) / 1e6);
                // A page with status 200 that is no PDF counts as failed, so load suits
                // certificate addresses and not the results page.
                if (response.status != 200 || !response.body.startsWith("%PDF"))
                    ++failed;
            }
            // Each thread gathers its own figures and takes the lock once at the end, which keeps
            // waiting for the lock out of the measured latencies.
            std::lock_guard<std::mutex> lock(mutex);
            result.latencies.insert(result.latencies.end(), mine.begin(), mine.end());
            result.failures += failed;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

QByteArray athleteTarget(int i)
{
    // The number is padded to at least five digits: 7 becomes A00007. arg replaces %1 alone, as
    // the percent codes of the umlaut do not begin with a digit.
    return QStringLiteral("/urkunde?startnr=A%1&name=M%C3%BCller").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
}

// VmHWM is the largest resident size so far, given by Linux in kB: 204800 becomes 200 MB. The
// process must still be running, because its /proc entry goes away with it; 0 means that no figure
// was found.
double peakMemoryMbOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

QString figure(double value, int decimals = 1)
{
    return QString::number(value, 'f', decimals);
}

int runParent(int athletes)
{
    QTextStream out(stdout);
    QTemporaryDir work;
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt");
    if (!FileCopy::Copy(sample, work.path(), FileCopy::Collision::Replace)) {
        out << "the sample project " << sample << " cannot be copied\n";
        return 1;
    }
    const QString project = work.path() + QStringLiteral("/Ehrenblatt");
    const QString results = project + QStringLiteral("/Results/Results.abs");
    // The copy may be read-only like its source, and the athletes are written into it next.
    QFile::setPermissions(results, QFile::ReadOwner | QFile::WriteOwner);
    if (!bench::fillTenRaces(results, athletes, QStringLiteral("LG Lindenhain"))) {
        out << "cannot write " << athletes << " athletes\n";
        return 1;
    }
    // The cached set is never larger than the uncached one, so its certificates have all been
    // asked for once before the second run. With 300 of them, 4,000 requests ask for each 13 or 14
    // times.
    const int uncached = std::min(athletes, 2000), cachedSet = std::min(athletes, 300), cachedCount = 4000;
    out << "finish-line server, " << athletes << " athletes, 100 clients over " << Addresses << " loopback addresses\n";
    // 0 stands for all cores. Each round starts a new process, so the peak memory belongs to that
    // core count alone.
    for (const int wanted : {2, 0}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(wanted), project});
        QByteArray line;
        // The line may arrive in pieces. Waiting ends when the child exits or sends nothing for 20
        // s; then no port can be parsed, the value is 0 and the run stops.
        while (!line.contains('\n') && child.waitForReadyRead(20000))
            line += child.readAllStandardOutput();
        const quint16 port = quint16(line.trimmed().split(' ').value(1).toInt());
        if (port == 0) {
            out << "the server did not start\n";
            return 1;
        }
        const int cores = wanted > 0 ? wanted : QThread::idealThreadCount();
        out << "\n" << cores << " cores\n";

        QElapsedTimer clock;
        clock.start();
        lbtest::HttpResponse page = lbtest::Get(port, "/", clientAddress(0));
        const double firstPage = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        for (int i = 0; i < 20; ++i)
            page = lbtest::Get(port, "/", clientAddress(i));
        // Dividing nanoseconds by 20e6 gives the milliseconds per request over the 20 requests.
        out << "  results page: " << figure(double(page.body.size()) / 1024.0, 0) << " KB, first "
            << figure(firstPage, 0) << " ms (snapshot made), then " << figure(double(clock.nsecsElapsed()) / 20e6)
            << " ms each\n";

        const Load cold = load(port, 100, uncached, athleteTarget);
        out << "  uncached: " << figure(cold.perSecond()) << " PDFs/s, p50 " << figure(cold.percentile(0.5))
            << " ms, p99 " << figure(cold.percentile(0.99)) << " ms, " << cold.failures << " failed of " << uncached
            << "\n";
        const Load warm = load(port, 100, cachedCount, [&](int i) { return athleteTarget(i % cachedSet); });
        out << "  from cache: " << figure(warm.perSecond()) << " PDFs/s, p50 " << figure(warm.percentile(0.5))
            << " ms, p99 " << figure(warm.percentile(0.99)) << " ms, " << warm.failures << " failed of " << cachedCount
            << "\n";

        // 1,000 connections that send half a request and then nothing.
        std::vector<int> slow;
        // Spread over 249 addresses, 1,000 connections come to four or five per address. The
        // header is left unfinished, so the server has to go on waiting for the rest.
        for (int i = 0; i < 1000; ++i) {
            const int fd = lbtest::ConnectFrom(port, clientAddress(i));
            if (fd >= 0) {
                ::send(fd, "GET / HTTP/1.1\r\nHost:", 21, MSG_NOSIGNAL);
                slow.push_back(fd);
            }
        }
        // Gives the server time to take in the slow connections before the load beside them
        // starts.
        QThread::msleep(200);
        const Load beside = load(port, 100, 1000, [&](int i) { return athleteTarget(i % cachedSet); });
        out << "  beside " << slow.size() << " idle slow connections: " << figure(beside.perSecond()) << " PDFs/s, p99 "
            << figure(beside.percentile(0.99)) << " ms, " << beside.failures << " failed of 1000 -> "
            << (beside.failures == 0 ? "nobody blocked" : "BLOCKED") << "\n";
        for (const int fd : slow)
            ::close(fd);
        // Read before the channel is closed, since closing it makes the child quit.
        out << "  peak memory of the server: " << figure(peakMemoryMbOf(child.processId()), 0) << " MB\n";
        out.flush();
        child.closeWriteChannel();
        if (!child.waitForFinished(20000))
            child.kill();
    }
    return 0;
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    int cores = 0;
    // Binding comes before the application object, because on Linux new threads inherit the core
    // set of the thread that starts them. The result becomes the server's thread limit.
    if (argc > 3 && QByteArray(argv[1]) == "--child")
        cores = bench::bindToCores(std::atoi(argv[2]));
    QGuiApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--child")
        return runServer(cores, QString::fromLocal8Bit(argv[3]));
    return runParent(bench::countArgument(argc, argv, 1, 10000));
}
