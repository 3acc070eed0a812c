/*
 * Gives fuzz targets what they share: a Qt application without a display, a scratch folder, and
 * helpers that build zip archives, run SQL and read rows back. StartApplication installs a
 * presenter that counts user messages instead of showing them, and MessagesShown reads that count.
 * Failed preparations and broken properties end the process with abort after a line on stderr, so
 * a fuzzer records them as a crash.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "store/UserMessages.h"
#include "tests/support/SqliteRowText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <quazip.h>
#include <quazipfile.h>
#include <sqlite3.h>

namespace lbfuzz {

namespace {
// Grows for the life of the process and is not reset here, so the messages of one input are the
// difference between two readings.
int messages = 0;

// The caller owns the handle and has to close it. On failure the process ends, so nothing is
// released.
sqlite3 *open(const QString &file, int flags)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), sqlite3_errmsg(db));
        std::abort();
    }
    return db;
}
}   // namespace

void StartApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // must outlast this function.
    static int argc = 1;
    static char name[] = "lorbeerblatt-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QCoreApplication(argc, argv);   // lives until the process ends
    // Answers at once, so no input can wait for a user.
    lb::setMessagePresenter([](const lb::UserMessage &) {
        ++messages;
        return lb::MessageAnswer::Ok;
    });
}

int MessagesShown()
{
    return messages;
}

QByteArray StoredZip(const std::vector<std::pair<QString, QByteArray>> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        std::abort();
    for (const auto &[name, content] : members) {
        QuaZipFile member(&zip);
        // The last two zeros are method and level: the content is stored uncompressed, so its
        // bytes appear unchanged in the archive.
        if (!member.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0))
            std::abort();
        member.write(content);
        member.close();
    }
    // Closing writes the central directory; the bytes taken before would not be a complete
    // archive.
    zip.close();
    return bytes;
}

QString ScratchDir()
{
    // Made on the first call and shared by later ones, so files from an earlier input are still
    // there unless a target overwrites or deletes them. A normal exit removes the folder.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        // In memory where the system offers it: the targets write their files for every input.
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        auto made = shm.isDir() && shm.isWritable()
            ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/lorbeerblatt-fuzz-XXXXXX"))
            : std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            Fail("a scratch folder can be made");
        return made;
    }();
    return dir->path();
}

// Creates the database if the file is missing, and runs the statements in the script one after
// another.
void RunSqliteScript(const QString &file, const QByteArray &sql)
{
    sqlite3 *db = open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char *error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        std::abort();
    }
    sqlite3_close(db);
}

std::vector<QStringList> ReadRows(const QString &file, const char *sql)
{
    sqlite3 *db = open(file, SQLITE_OPEN_READONLY);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s in %s\n", sqlite3_errmsg(db), sql);
        std::abort();
    }
    std::vector<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(lbtest::rowAsText(stmt));
    // The statement goes before the connection, as sqlite3_close refuses to close while a
    // statement is still open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

QByteArray SourceFile(const char *relative)
{
    QFile file(QDir(QStringLiteral(LB_SOURCE_DIR)).filePath(QString::fromUtf8(relative)));
    if (!file.open(QIODevice::ReadOnly))
        Fail("a file of the source tree can be read", file.fileName());
    return file.readAll();
}

// Does not return. Callers rely on this: SourceFile goes straight on to reading after its check.
void Fail(const char *property, const QString &detail)
{
    std::fprintf(stderr, "\n*** property broken: %s\n", property);
    if (!detail.isEmpty())
        std::fprintf(stderr, "    %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

}   // namespace lbfuzz
