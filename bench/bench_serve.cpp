// Load on the finish-line server: the shipped sample certificate for 10,000 athletes, served
// by a child process bound to 2 cores and then to all cores, asked by 100 concurrent clients
// spread over the loopback addresses 127.0.0.2 to 127.0.0.250 (so the per-address limits
// hold): certificate PDFs per second uncached and from the cache with p50/p99 latency and
// the server's CPU time per PDF, the results page alone and for 100 clients at once, the
// server's memory after the snapshot and at its peak (the uncached run renders more than the
// cache holds, so the peak is that of a full cache), and whether 1,000 idle slow connections
// keep others from being served. In the 2-core run the clients run on the other cores, so
// that they take nothing from the server; the machine's load is printed beside the figures.
//
//   build/bin/bench_serve [athletes]     (default 10000)

#include "bench/BenchRuns.h"
#include "bench/BenchSupport.h"
#include "net/CertificateServer.h"
#include "store/FileCopy.h"
#include "tests/support/HttpClient.h"

#include <QDateTime>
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
#include <sched.h>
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

struct Load
{
    double seconds = 0;
    std::vector<double> latencies;   // ms
    int failures = 0;
    qint64 bytes = 0;   // of the answers that were right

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

// count requests by `clients` threads; target(i) names the target of request i. An answer
// counts as right when it is 200 and begins with `expected`.
Load load(quint16 port, int clients, int count, const std::function<QByteArray(int)> &target,
          const QByteArray &expected = "%PDF")
{
    Load result;
    std::mutex mutex;
    std::atomic<int> next {0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    threads.reserve(size_t(clients));
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            std::vector<double> mine;
            int failed = 0;
            qint64 bytes = 0;
            for (int i = next++; i < count; i = next++) {
                QElapsedTimer one;
                one.start();
                const lbtest::HttpResponse response = lbtest::Get(port, target(i), clientAddress(i));
                mine.push_back(double(one.nsecsElapsed()) / 1e6);
                if (response.status != 200 || !response.body.startsWith(expected))
                    ++failed;
                else
                    bytes += response.body.size();
            }
            std::lock_guard<std::mutex> lock(mutex);
            result.latencies.insert(result.latencies.end(), mine.begin(), mine.end());
            result.failures += failed;
            result.bytes += bytes;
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

// A figure of /proc/<pid>/status in megabytes ("VmHWM:" the peak, "VmRSS:" now).
double memoryMbOf(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// CPU seconds the process has used so far, in the program and in the kernel.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's name in parentheses: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : QStringLiteral("?");
}

// The cores this process may use, the first `count` of them taken away (none left: all).
cpu_set_t coresBeside(const cpu_set_t &allowed, int count)
{
    cpu_set_t rest = allowed;
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &rest)) {
            CPU_CLR(cpu, &rest);
            ++taken;
        }
    }
    return CPU_COUNT(&rest) > 0 ? rest : allowed;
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
    QFile::setPermissions(results, QFile::ReadOwner | QFile::WriteOwner);
    if (!bench::fillTenRaces(results, athletes, QStringLiteral("LG Lindenhain"))) {
        out << "cannot write " << athletes << " athletes\n";
        return 1;
    }
    // The uncached run renders more PDFs than the 200 MB cache holds (about 75 KB each), so
    // that the peak memory is that of a full cache; the cached run asks for the last ones.
    const int uncached = std::min(athletes, 3200), cachedSet = std::min(uncached, 300), cachedCount = 4000;
    const auto cachedTarget = [&](int i) { return athleteTarget(uncached - 1 - i % cachedSet); };
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    out << "finish-line server, " << athletes << " athletes, 100 clients over " << Addresses << " loopback addresses; "
        << CPU_COUNT(&allowed) << " cores, load average " << loadAverage() << "\n";
    for (const int wanted : {2, 0}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(wanted), project});
        QByteArray line;
        while (!line.contains('\n') && child.waitForReadyRead(20000))
            line += child.readAllStandardOutput();
        const quint16 port = quint16(line.trimmed().split(' ').value(1).toInt());
        if (port == 0) {
            out << "the server did not start\n";
            return 1;
        }
        const qint64 pid = child.processId();
        const int cores = wanted > 0 ? std::min(wanted, int(CPU_COUNT(&allowed))) : int(CPU_COUNT(&allowed));
        // The server takes the first cores (bench::bindToCores); the clients the others.
        const cpu_set_t clientCores = wanted > 0 ? coresBeside(allowed, wanted) : allowed;
        sched_setaffinity(0, sizeof(clientCores), &clientCores);
        const bool apart = wanted > 0 && CPU_COUNT(&clientCores) < CPU_COUNT(&allowed);
        out << "\n"
            << cores << " cores for the server, "
            << (apart ? QStringLiteral("the clients on the other %1").arg(CPU_COUNT(&clientCores))
                      : QStringLiteral("the clients on the same cores"))
            << ", load average " << loadAverage() << "\n";

        QElapsedTimer clock;
        clock.start();
        lbtest::HttpResponse page = lbtest::Get(port, "/", clientAddress(0));
        const double firstPage = double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        for (int i = 0; i < 20; ++i)
            page = lbtest::Get(port, "/", clientAddress(i));
        out << "  results page: " << figure(double(page.body.size()) / 1024.0, 0) << " KB, first "
            << figure(firstPage, 0) << " ms (snapshot made), then " << figure(double(clock.nsecsElapsed()) / 20e6)
            << " ms each\n";
        const Load pages = load(
            port, 100, 300, [](int) { return QByteArray("/"); }, page.body.left(16));
        out << "  results page for 100 clients at once: " << figure(pages.perSecond()) << " pages/s, p99 "
            << figure(pages.percentile(0.99)) << " ms, " << pages.failures << " failed of 300\n";
        out << "  server memory with the snapshot: " << figure(memoryMbOf(pid, "VmRSS:"), 0) << " MB\n";

        double cpu = cpuSecondsOf(pid);
        const Load cold = load(port, 100, uncached, athleteTarget);
        const double coldCpu = cpuSecondsOf(pid) - cpu;
        const int coldServed = std::max(1, uncached - cold.failures);
        out << "  uncached: " << figure(cold.perSecond()) << " PDFs/s, p50 " << figure(cold.percentile(0.5))
            << " ms, p99 " << figure(cold.percentile(0.99)) << " ms, " << cold.failures << " failed of " << uncached
            << "; " << figure(double(cold.bytes) / 1024.0 / coldServed, 0) << " KB each, server CPU "
            << figure(1000.0 * coldCpu / coldServed, 2) << " ms each\n";
        cpu = cpuSecondsOf(pid);
        const Load warm = load(port, 100, cachedCount, cachedTarget);
        const double warmCpu = cpuSecondsOf(pid) - cpu;
        out << "  from cache: " << figure(warm.perSecond()) << " PDFs/s, p50 " << figure(warm.percentile(0.5))
            << " ms, p99 " << figure(warm.percentile(0.99)) << " ms, " << warm.failures << " failed of " << cachedCount
            << "; server CPU " << figure(1000.0 * warmCpu / std::max(1, cachedCount - warm.failures), 2)
            << " ms each\n";

        // 1,000 connections that send half a request and then nothing.
        std::vector<int> slow;
        for (int i = 0; i < 1000; ++i) {
            const int fd = lbtest::ConnectFrom(port, clientAddress(i));
            if (fd >= 0) {
                ::send(fd, "GET / HTTP/1.1\r\nHost:", 21, MSG_NOSIGNAL);
                slow.push_back(fd);
            }
        }
        QThread::msleep(200);
        const Load beside = load(port, 100, 1000, cachedTarget);
        out << "  beside " << slow.size() << " idle slow connections: " << figure(beside.perSecond()) << " PDFs/s, p99 "
            << figure(beside.percentile(0.99)) << " ms, " << beside.failures << " failed of 1000 -> "
            << (beside.failures == 0 ? "nobody blocked" : "BLOCKED") << "\n";
        for (const int fd : slow)
            ::close(fd);

        const double servingPeak = memoryMbOf(pid, "VmHWM:");

        // The timing software changes the results: the next snapshot is made beside the full
        // cache while the last one is still there.
        QFile changed(results);
        if (changed.open(QIODevice::ReadWrite))
            changed.setFileTime(QDateTime::currentDateTime().addSecs(wanted + 1), QFileDevice::FileModificationTime);
        changed.close();
        clock.restart();
        page = lbtest::Get(port, "/", clientAddress(0));
        out << "  results changed: the next snapshot in " << figure(double(clock.nsecsElapsed()) / 1e6, 0) << " ms"
            << (page.status == 200 ? "" : ", FAILED") << "\n";
        out << "  peak memory of the server: " << figure(servingPeak, 0) << " MB with the cache full, "
            << figure(memoryMbOf(pid, "VmHWM:"), 0) << " MB across the next snapshot; load average " << loadAverage()
            << "\n";
        out.flush();
        sched_setaffinity(0, sizeof(allowed), &allowed);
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
