// Job intake throughput: a job of 20,000 rows sent over loopback UDP in pieces of 8091 bytes.
// Prints the handling time of the first and the last datagram while the job is collected, the
// time of the datagram that completes it (reading the job and storing its rows), and the rows
// stored per second. Run twice: into an empty table and into one that already holds a job.
//
//   ./build/bin/bench_intake [rows]

#include "bench/BenchSupport.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/JobIntake.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Builds one job as a single text: the same id opens it as JIDS and closes it as SDIJ, with one
// object per row between. Row i gets place i + 1 and VALUE 20000 - i, so values fall as places
// rise, and RID cycles through three races. Each row, the last included, ends with a comma, so the
// text is not strict JSON.
QByteArray makeJob(int rows)
{
    QByteArray text = "{\"JIDS\":\"LBB1A62693C\",\"DBNAMES\":{\"CLEAR\":\"ALL\",\"ADD\":[";
    text.reserve(rows * 330);
    for (int i = 0; i < rows; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        text += "{\"RID\":\"R0000000" + QByteArray::number(i % 3 + 1) + "\", \"AID\":\"A" + n.rightJustified(8, '0')
            + "\", \"NNAME\":\"M\xC3\xBCller" + n
            + "\", \"FNAME\":\"J\xC3\xBCrgen\", \"TEAM\":\"LG W\xC3\xBCrzburg\", "
              "\"RACE\":\"Stundenlauf\", \"WBTITLE\":\"1/1 StdL\", \"DISTANCE\":\"0km\", \"AK\":\"M40\", "
              "\"VALUE\":\""
            + QByteArray::number(20000 - i) + "\", \"PL\":\"" + n + "\", \"AKPL\":\"" + n
            + "\", \"WB\":\"Herbstlauf an der M\xC3\xBChlenau 2011\", \"ORT\":\"Lorbeerstadt\", "
              "\"DATE\":\"01.11.2011\"},";
    }
    text += "],},\"SDIJ\":\"LBB1A62693C\"}";
    return text;
}

// Counts the rows in RaceRecords through a connection of its own; -1 when the file cannot be
// opened or the query fails, which can never equal a row count.
int countRows(const QString &file)
{
    sqlite3 *db = nullptr;
    int count = -1;
    // Read-only, so a missing file is an error instead of being created empty.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM RaceRecords", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    // Also needed after a failed open, which can still leave a handle to release.
    sqlite3_close(db);
    return count;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number counts as 0 and is raised to 1; so small a job then stops at the
    // check for three datagrams.
    const int rowCount = bench::countArgument(argc, argv, 1, 20000);

    QTemporaryDir dir;
    if (!bench::copySampleJobFiles(dir.path()))
        return 1;
    const QString templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
    const QString resultsPath = dir.filePath(QStringLiteral("Results.abs"));

    DataCore core;
    CommandGate gate;
    // Both paths are captured by reference and are declared before the intake, so they outlive it.
    // The output callback does nothing.
    JobIntake intake(
        core, gate, [&] { return templatePath; }, [&] { return resultsPath; }, [](OutputKind) {});
    if (!bench::openLoopbackIntake(intake))
        return 1;

    std::vector<double> handlingMs;
    // Times the handler alone, without the wait in the event loop. The entry is added after the
    // handler returns, and the send loop below takes it as the sign to go on.
    intake.UDPJson.SetOnReceive([&](const QString &host, quint16 port, const DatagramBuffer &buffer, int size) {
        QElapsedTimer clock;
        clock.start();
        intake.UDPJsonReceive(host, port, buffer, size);
        handlingMs.push_back(clock.nsecsElapsed() / 1e6);
    });

    const QByteArray job = makeJob(rowCount);
    std::printf(
        "job: %d rows, %lld bytes, %lld datagrams of at most %d bytes\n", rowCount, static_cast<long long>(job.size()),
        static_cast<long long>((job.size() + JobIntake::PieceSize - 1) / JobIntake::PieceSize), JobIntake::PieceSize);

    for (const char *round : {"into the sample table", "into a table that holds the previous job"}) {
        handlingMs.clear();
        QElapsedTimer total;
        total.start();
        // Cuts the job into full pieces and a shorter rest: 20,000 bytes at 8091 a piece would go
        // out as 8091, 8091 and 3818.
        for (qsizetype offset = 0; offset < job.size(); offset += JobIntake::PieceSize) {
            const int length = int(std::min<qsizetype>(JobIntake::PieceSize, job.size() - offset));
            // The count is taken before sending, and the next piece waits until it has grown. With
            // one datagram under way at a time, pieces stay in order and cannot pile up in the
            // socket buffer.
            const size_t before = handlingMs.size();
            intake.UDPJsonTx.SendData(job.constData() + offset, length);
            while (handlingMs.size() == before)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        const double totalMs = total.nsecsElapsed() / 1e6;
        const size_t n = handlingMs.size();
        // With three entries, the last collecting datagram, n - 2, is also the second; fewer would
        // leave no such entry apart from the first and the completing one.
        if (n < 3) {
            std::printf("job too short to tell the datagrams apart\n");
            return 1;
        }
        // Leaves out the completing datagram and sorts a copy, because handlingMs must keep the
        // order of arrival for the figures below.
        std::vector<double> collecting(handlingMs.begin(), handlingMs.end() - 1);
        std::sort(collecting.begin(), collecting.end());
        const double completing = handlingMs.back();
        const int stored = countRows(resultsPath);

        std::printf("\n%s:\n", round);
        std::printf("  first datagram          %8.3f ms\n", handlingMs.front());
        std::printf("  second datagram         %8.3f ms   (the first checks the databases)\n", handlingMs[1]);
        std::printf("  last collecting datagram%8.3f ms   (%.2f x the first, %.2f x the second)\n", handlingMs[n - 2],
                    handlingMs[n - 2] / handlingMs.front(), handlingMs[n - 2] / handlingMs[1]);
        std::printf("  collecting median / max %8.3f / %.3f ms\n", collecting[collecting.size() / 2],
                    collecting.back());
        std::printf("  completing datagram     %8.3f ms   (reads the job, stores its rows)\n", completing);
        std::printf("  total, first send to stored %8.1f ms\n", totalMs);
        // The rate divides by the completing datagram's time only, not the total: 20,000 rows in
        // 500 ms give 40,000 per second.
        std::printf("  rows stored: %d, %.0f rows per second\n", stored, rowCount / (completing / 1000.0));
        // Both rounds expect exactly the job's rows, so earlier rows must be gone by then. A
        // mismatch is printed but does not change the exit code.
        if (stored != rowCount)
            std::printf("  MISMATCH: expected %d rows\n", rowCount);
    }
    intake.DataModuleDestroy();
    return 0;
}
