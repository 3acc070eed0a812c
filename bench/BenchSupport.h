#pragma once
// What the benchmark programs start from: the platform and the count from the command line,
// the shipped sample template, results files of any size written straight through SQLite,
// the job intake opened on loopback; and the peak memory they report.

#include "net/JobIntake.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include <sqlite3.h>
#include <sys/resource.h>

namespace bench {

// Widgets and fonts drawn without a screen unless the caller chose a platform; called before
// the application object is made.
inline void useOffscreenUnlessChosen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The first argument as a whole number of at least minimum; fallback without one.
inline int countArgument(int argc, char **argv, int minimum, int fallback)
{
    return argc > 1 ? std::max(minimum, std::atoi(argv[1])) : fallback;
}

// The largest resident memory of the process so far, in megabytes.
inline double peakMemoryMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

// The templates folder of the sample project shipped beside the program.
inline QString sampleTemplatesDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt/Templates");
}

// Copies the sample template UTemplate001.abs and its background picture into folder.
inline bool copySampleTemplate(const QString &folder)
{
    const QDir from(sampleTemplatesDir()), to(folder);
    for (const QString &name : {QStringLiteral("UTemplate001.abs"), QStringLiteral("UrkundeGruen.jpg")})
        if (!QFile::copy(from.filePath(name), to.filePath(name)))
            return false;
    return true;
}

// Copies the sample project's template UTemplate001.abs and results file Results.abs into
// folder, the results file writable; on failure says why on stderr.
inline bool copySampleJobFiles(const QString &folder)
{
    const QString sample = QCoreApplication::applicationDirPath() + QStringLiteral("/Ehrenblatt");
    const QDir to(folder);
    const QString resultsPath = to.filePath(QStringLiteral("Results.abs"));
    if (!QFile::copy(sample + QStringLiteral("/Templates/UTemplate001.abs"),
                     to.filePath(QStringLiteral("UTemplate001.abs")))
        || !QFile::copy(sample + QStringLiteral("/Results/Results.abs"), resultsPath)) {
        QTextStream(stderr) << "sample project not found beside the program: " << sample << "\n";
        return false;
    }
    QFile::setPermissions(resultsPath, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// Opens the intake's endpoints: the receiving one on a free port, the sending one aimed at
// it on loopback; whether both are open.
inline bool openLoopbackIntake(JobIntake &intake)
{
    intake.UDPJson.RxPort = 0;
    intake.DataModuleCreate();
    if (!intake.UDPJson.Active() || !intake.UDPJsonTx.Active())
        return false;
    intake.UDPJsonTx.TxPort = intake.UDPJson.BoundPort();
    return true;
}

// Runs SQL statements; on failure says why on stderr.
inline bool execSql(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    QTextStream(stderr) << "sqlite: " << (error ? error : "?") << "\n";
    sqlite3_free(error);
    return false;
}

// Runs prepare (making or emptying RaceRecords) on the results file, then adds count rows in
// one transaction; rowValues(i) gives row i's RaceID, AthleteID, Name, Vorname, Verein, Lauf,
// AK, Leistung, Platz, AKPlatz, Wettkampf, Ort and Datum.
inline bool writeRaceRecords(const QString &file, const char *prepare, int count,
                             const std::function<QStringList(int)> &rowValues)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        return false;
    bool ok = execSql(db, prepare) && execSql(db, "BEGIN;");
    sqlite3_stmt *insert = nullptr;
    ok = ok
        && sqlite3_prepare_v2(db,
                              "INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, Leistung, "
                              "Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);",
                              -1, &insert, nullptr)
            == SQLITE_OK;
    for (int i = 0; ok && i < count; ++i) {
        const QStringList values = rowValues(i);
        for (int c = 0; c < values.size(); ++c) {
            const QByteArray text = values[c].toUtf8();
            sqlite3_bind_text(insert, c + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && execSql(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

}   // namespace bench
