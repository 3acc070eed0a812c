#pragma once
// What the certificate benchmarks share: results of athletes in ten races, binding the
// process to a number of cores, its CPU time, the file system's own cost per file, and the
// time its disk needs to take a number of bytes for good.

#include "bench/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

// Fills the results file with athletes in ten races.
inline bool fillTenRaces(const QString &file, int athletes,
                         const QString &club = QStringLiteral("LG Lindenhain & Söhne"))
{
    return bench::writeRaceRecords(file, "DELETE FROM RaceRecords;", athletes, [&club](int i) {
        const int race = i % 10;
        return QStringList {QStringLiteral("R%1").arg(race, 2, 10, QLatin1Char('0')),
                            QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0')),
                            QStringLiteral("Müller-%1").arg(i),
                            QStringLiteral("Jürgen"),
                            club,
                            QStringLiteral("%1 km Lauf").arg(race + 5),
                            QLatin1String(i % 2 ? "M40" : "W35"),
                            QStringLiteral("0:%1:%2").arg(30 + i % 29).arg(i % 60, 2, 10, QLatin1Char('0')),
                            QString::number(i / 10 + 1),
                            QString::number(i / 20 + 1),
                            QStringLiteral("Lindenhainer Herbstlauf"),
                            QStringLiteral("Lindenhain"),
                            QStringLiteral("18.10.2026")};
    });
}

// Binds the process to the first `cores` of the cores it may use (0: all); returns how many
// it runs on.
inline int bindToCores(int cores)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return QThread::idealThreadCount();
    const int available = CPU_COUNT(&allowed);
    if (cores <= 0 || cores >= available)
        return available;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof(chosen), &chosen);
    return taken;
}

// A child run of a benchmark names its cores with "--run-cores N": the process is bound to
// them before any thread starts. How many it runs on, or -1 when it is no child run.
inline int bindChildRunToCores(int argc, char **argv)
{
    int cores = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--run-cores") == 0)
            cores = bindToCores(atoi(argv[i + 1]));
    }
    return cores;
}

// CPU seconds of the process so far: in the program and in the kernel on its behalf.
struct CpuTime
{
    double user = 0, system = 0;
    static CpuTime now()
    {
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) / 1e6,
                double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6};
    }
};

// What the file system alone costs here: writing files of the given size under a temporary
// name and renaming each into place, CPU ms per file.
inline double fileFloorMs(const QString &folder, int files, qint64 size)
{
    QDir().mkpath(folder);
    const QByteArray bytes(size, 'x');
    const CpuTime before = CpuTime::now();
    for (int i = 0; i < files; ++i) {
        const QString name = folder + QStringLiteral("/f%1.pdf").arg(i);
        QFile file(name + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return -1;
        file.close();
        if (std::rename(QFile::encodeName(name + QStringLiteral(".part")).constData(),
                        QFile::encodeName(name).constData())
            != 0)
            return -1;
    }
    const CpuTime after = CpuTime::now();
    QDir(folder).removeRecursively();
    return 1000.0 * (after.user - before.user + after.system - before.system) / files;
}

// Wall seconds for writers threads to write bytes in all (one file each, in large writes)
// and put them on the disk with one sync: no run that writes as many bytes and syncs them can
// end sooner on this file system, however many cores make them.
inline double durableWriteSeconds(const QString &folder, qint64 bytes, int writers)
{
    QDir().mkpath(folder);
    writers = std::max(1, writers);
    const qint64 each = bytes / writers;
    const QByteArray block(1 << 20, 'x');
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    threads.reserve(size_t(writers));
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            QFile file(folder + QStringLiteral("/w%1").arg(w));
            if (!file.open(QIODevice::WriteOnly))
                return;
            for (qint64 left = each; left > 0; left -= block.size())
                file.write(block.constData(), std::min<qint64>(left, block.size()));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QDir(folder).removeRecursively();
    return seconds;
}

inline QList<int> numbers(const QString &list)
{
    QList<int> result;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        result << part.toInt();
    return result;
}

}   // namespace bench
