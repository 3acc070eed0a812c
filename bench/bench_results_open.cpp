// Times the opening sequence for output (the print-order read of RaceRecords) on results
// files of 1,000 and 50,000 rows and prints the figures: the first opening of a fresh file
// (adds the two columns, derives TagDD/JahrYY for every row), the openings after it (values in
// place) and one after the timing system added 100 rows.
//   ./bench_results_open [rows...]

#include "store/AbsDatabase.h"
#include "store/ResultsStore.h"
#include "store/SqlRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Builds the table in a file that must not hold it yet, since CREATE TABLE fails otherwise. After
// the opening, each step runs only while ok holds, and the cleanup at the end is shared by success
// and failure.
bool makeResults(const QString &file, int rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return false;
    const char *schema = "CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name VARCHAR(60), "
                         "Vorname VARCHAR(60), Verein VARCHAR(80), Lauf VARCHAR(60), AK VARCHAR(10), "
                         "Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), Wettkampf VARCHAR(80), "
                         "Ort VARCHAR(60), Datum VARCHAR(10), TagDD VARCHAR(2), JahrYY VARCHAR(2));";
    // One transaction spans all the inserts; without it SQLite would commit every row separately,
    // which would make 50,000 rows very slow to build.
    bool ok = sqlite3_exec(db, schema, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The statement names 13 of the 15 columns. TagDD and JahrYY stay NULL, which gives the first
    // opening something to derive.
    sqlite3_stmt *insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
                              "INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, "
                              "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                              -1, &insert, nullptr)
            == SQLITE_OK;
    const char *aks[] = {"M20", "M35", "M50", "W20", "W35", "W50"};
    // With 1,000 rows, i = 1 gives k = 919 and i = 2 gives 838. Each k comes up once as long as
    // rows is no multiple of the prime 7919, and the product fits an int up to i = 271,181.
    for (int i = 0; ok && i < rows; ++i) {
        // Rows arrive in an order unlike print order, as from a timing system.
        const int k = (i * 7919) % rows;
        // For k = 919 this is race R4, class M35, time 0:59:29, Platz 184 and AKPlatz 31. Five
        // races times six classes make 30 combinations, so k / 30 + 1 counts up within one race
        // and class. Minutes and seconds start at 20 and 10, so they need no padding.
        const QByteArray values[] = {
            "R" + QByteArray::number(k % 5),
            "A" + QByteArray::number(k),
            "Nachname" + QByteArray::number(k),
            "Vorname" + QByteArray::number(k % 300),
            "Verein " + QByteArray::number(k % 120),
            "Lauf " + QByteArray::number(k % 5),
            aks[k % 6],
            "0:" + QByteArray::number(20 + k % 40) + ":" + QByteArray::number(10 + k % 50),
            QByteArray::number(k / 5 + 1),
            QByteArray::number(k / 30 + 1),
            "Lindenhainer Herbstlauf 2026",
            "Lindenhain",
            "18.10.2026",
        };
        // Parameters count from 1, hence c + 1. SQLITE_TRANSIENT has SQLite copy the bytes, so the
        // bindings don't depend on values, which ends with each round.
        for (int c = 0; c < 13; ++c)
            sqlite3_bind_text(insert, c + 1, values[c].constData(), int(values[c].size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        // A statement that has been stepped takes no new bindings until it is reset.
        sqlite3_reset(insert);
    }
    // Must come before the close, which SQLite refuses while a statement is open. It does nothing
    // on null, as when the preparation failed.
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    // After a failed insert the COMMIT is skipped, and closing rolls the open transaction back.
    sqlite3_close(db);
    return ok;
}

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {1000, 50000};

    QTemporaryDir dir;
    out << "opening sequence for output (ALTER x2, derive TagDD/JahrYY where missing, print-order query)\n";
    for (const int rows : sizes) {
        // The name depends on the size alone, so each size may be given only once: a repeat meets
        // the existing table and ends the run.
        const QString file = dir.filePath(QStringLiteral("Results%1.abs").arg(rows));
        if (!makeResults(file, rows)) {
            out << "cannot build " << file << "\n";
            return 1;
        }
        // New objects for each size, so the first pass starts without anything kept from the size
        // before.
        ABSDatabase db(QStringLiteral("Namen"));
        ABSQuery query(db);
        constexpr int repeats = 7;
        QList<double> times;
        int rowsRead = 0;
        for (int pass = 0; pass < repeats; ++pass) {
            QElapsedTimer timer;
            timer.start();
            try {
                // An opening that returns false counts as 0 rows, which shows in the printed line.
                rowsRead = RaceRecords::OpenForOutput(db, query, file) ? query.RecordCount() : 0;
            } catch (const EABSError &e) {
                out << "error: " << e.message() << "\n";
                return 1;
            }
            times << timer.nsecsElapsed() / 1e9;
        }
        // The first pass adds the two columns; the others find them in place.
        const double first = times.takeFirst();
        // Sorted only after the first pass is taken out. Six times remain, so the median printed
        // is at(3), the upper of the two middle ones.
        std::sort(times.begin(), times.end());

        // The timing system adds rows without TagDD/JahrYY; the next opening derives them.
        double added = 0;
        {
            sqlite3 *raw = nullptr;
            // Copies up to 100 existing rows, fewer if the file has fewer. The suffix turns A919
            // into A919n, so the copies have athlete numbers of their own.
            const bool ok =
                sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_exec(raw,
                                "INSERT INTO RaceRecords (RaceID, AthleteID, Lauf, AK, Platz, Datum) "
                                "SELECT RaceID, AthleteID || 'n', Lauf, AK, Platz, '19.10.2026' "
                                "FROM RaceRecords LIMIT 100",
                                nullptr, nullptr, nullptr)
                    == SQLITE_OK;
            // Closed before the timer starts, so that the insert stays out of the figure.
            sqlite3_close(raw);
            if (!ok) {
                out << "cannot add rows to " << file << "\n";
                return 1;
            }
            QElapsedTimer timer;
            timer.start();
            try {
                // Reads the whole table again, not just the new rows; the cost of deriving shows
                // in comparison with the repeated openings. rowsRead still holds the count from
                // before the insert.
                RaceRecords::OpenForOutput(db, query, file);
            } catch (const EABSError &e) {
                out << "error: " << e.message() << "\n";
                return 1;
            }
            added = timer.nsecsElapsed() / 1e9;
        }
        out << QStringLiteral("%1 rows: first %2 s, then min %3 s, median %4 s, max %5 s (%6 rows read); "
                              "after 100 new rows %7 s\n")
                   .arg(rows, 6)
                   .arg(first, 0, 'f', 3)
                   .arg(times.first(), 0, 'f', 3)
                   .arg(times.at(times.size() / 2), 0, 'f', 3)
                   .arg(times.last(), 0, 'f', 3)
                   .arg(rowsRead)
                   .arg(added, 0, 'f', 3);
        // Shows each size's line before the next, perhaps much longer, one begins.
        out.flush();
    }
    return 0;
}
