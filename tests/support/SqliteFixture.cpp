/*
 * Writes SQLite files from SQL text and reads query results back as strings. The two file makers
 * combine the SQL scripts of the source tree with quoted values and pass them to runSqlite, which
 * opens, runs and closes the file within one call, so no connection is left open when a test's own
 * code opens it. Errors are added as test failures and the functions return, so a caller goes on
 * with an empty or partly built result.
 */
#include "tests/support/SqliteFixture.h"

#include "tests/support/SqliteRowText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lbtest {

namespace {
sqlite3 *openOrFail(const QString &file, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The message comes from the result code, because db can be null when the open failed.
        ADD_FAILURE() << "cannot open " << file.toStdString() << ": " << sqlite3_errstr(rc);
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Gives an SQL string literal with inner quotes doubled, so O'Neill becomes 'O''Neill' and cannot
// end the literal early.
QString sqlQuote(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString readTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}
}   // namespace

void runSqlite(const QString &file, const QString &sql)
{
    sqlite3 *db = openOrFail(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db)
        return;
    char *error = nullptr;
    // sqlite3_exec runs all statements of the text in turn and stops at the first that fails;
    // those before it stay in effect unless the script opened a transaction.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite: " << (error ? error : "?") << " in " << sql.toStdString();
        // SQLite allocated the message, so it has to be released with sqlite3_free.
        sqlite3_free(error);
    }
    sqlite3_close(db);
}

std::vector<QStringList> querySqlite(const QString &file, const QString &sql)
{
    std::vector<QStringList> rows;
    sqlite3 *db = openOrFail(file, SQLITE_OPEN_READONLY);
    if (!db)
        return rows;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "sqlite: " << sqlite3_errmsg(db) << " in " << sql.toStdString();
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(rowAsText(stmt));
    // The statement has to be finalized first, as sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The first name comes before the surname here, while ResultRow declares name before vorname; all
// are plain strings, so a swap would compile unnoticed.
ResultRow herbstlaufRow(const char *raceId, const char *athleteId, const char *vorname, const char *name,
                        const char *lauf, const char *ak, const char *platz)
{
    ResultRow r;
    r.raceId = QString::fromUtf8(raceId);
    r.athleteId = QString::fromUtf8(athleteId);
    r.vorname = QString::fromUtf8(vorname);
    r.name = QString::fromUtf8(name);
    r.verein = QStringLiteral("LG Lindenhain");
    r.lauf = QString::fromUtf8(lauf);
    r.ak = QString::fromUtf8(ak);
    r.leistung = QStringLiteral("0:40:00");
    r.platz = QString::fromUtf8(platz);
    r.akPlatz = QStringLiteral("1");
    r.wettkampf = QStringLiteral("Herbstlauf");
    r.ort = QStringLiteral("Lindenhain");
    r.datum = QStringLiteral("18.10.2026");
    return r;
}

QString makeResultsFile(const QString &folder, const std::vector<ResultRow> &rows, const QString &fileName)
{
    const QString file = QDir(folder).filePath(fileName);
    QString sql = readTextFile(QStringLiteral(LB_TEST_SOURCE_DIR "/../data/sql/Results.sql"));
    // Keep the table, not the sample rows.
    sql = sql.left(sql.indexOf(QStringLiteral("INSERT INTO")));
    for (const ResultRow &r : rows) {
        // The values are joined first and put in by a single arg() call, so a value that itself
        // contains %1 is not replaced again. Their order must follow the column list, in which
        // Name stands before Vorname.
        sql += QStringLiteral("INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, AK, "
                              "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES (%1);\n")
                   .arg(QStringList {sqlQuote(r.raceId), sqlQuote(r.athleteId), sqlQuote(r.name), sqlQuote(r.vorname),
                                     sqlQuote(r.verein), sqlQuote(r.lauf), sqlQuote(r.ak), sqlQuote(r.leistung),
                                     sqlQuote(r.platz), sqlQuote(r.akPlatz), sqlQuote(r.wettkampf), sqlQuote(r.ort),
                                     sqlQuote(r.datum)}
                            .join(QLatin1Char(',')));
    }
    runSqlite(file, sql);
    return file;
}

QString makeTemplateFile(const QString &folder, const QString &backgroundFile, const QString &fileName)
{
    const QString file = QDir(folder).filePath(fileName);
    runSqlite(file, readTextFile(QStringLiteral(LB_TEST_SOURCE_DIR "/../data/sql/UTemplate001.sql")));
    // This needs the table made by the call above; having no WHERE, it sets the background in all
    // rows of Template.
    runSqlite(file, QStringLiteral("UPDATE Template SET BackgroundFile = %1;").arg(sqlQuote(backgroundFile)));
    return file;
}

void writeBackgroundPicture(const QString &path)
{
    QImage picture(21, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(path, "JPEG")) << path.toStdString();
}

QString programDir()
{
    return QStringLiteral(LB_TEST_PROGRAM_DIR);
}

}   // namespace lbtest
