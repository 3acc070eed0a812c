// Makes the shipped sample data.
//   lb_make_sample sql <script.sql>... <out.abs>   a database file from SQL scripts, run in order
//   lb_make_sample picture <name> <out.jpg>         a background picture (see SamplePictures.h)
// Outputs are written to a temporary file and renamed, so a failed run leaves nothing half-made.

#include "tools/SamplePictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <sqlite3.h>

namespace {

// Reports on stderr and hands back 1, so a caller can print the reason and end with the failing
// exit code in one return.
int fail(const QString &text)
{
    QTextStream(stderr) << "lb_make_sample: " << text << "\n";
    return 1;
}

int makeDatabase(const QStringList &scriptPaths, const QString &outPath)
{
    // The scripts are joined into one text and run as one transaction, so a later script can use
    // the tables of an earlier one and an error in one leaves none applied.
    QByteArray sql;
    for (const QString &scriptPath : scriptPaths) {
        QFile script(scriptPath);
        if (!script.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(scriptPath));
        // The added line end keeps a script that ends in a "--" comment from swallowing the first
        // line of the next.
        sql += script.readAll() + '\n';
    }
    const QString scriptPath = scriptPaths.join(QStringLiteral(", "));

    const QString tempPath = outPath + QStringLiteral(".tmp");
    // A leftover from an interrupted run would be opened as an existing database, and its tables
    // would clash with the scripts.
    QFile::remove(tempPath);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(tempPath).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, so it is closed here too; closing
        // null does nothing.
        sqlite3_close(db);
        return fail(QStringLiteral("cannot create %1").arg(tempPath));
    }
    char *error = nullptr;
    // SQLite does not nest transactions, so a script must not contain a BEGIN of its own.
    const int rc = sqlite3_exec(db, ("BEGIN;" + sql + "\nCOMMIT;").constData(), nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it.
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        QFile::remove(tempPath);
        return fail(QStringLiteral("%1: %2").arg(scriptPath, message));
    }
    // QFile::rename does not overwrite, so an older output has to go first.
    QFile::remove(outPath);
    if (!QFile::rename(tempPath, outPath))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}

int makePicture(const QString &name, const QString &outPath)
{
    const QImage image = SamplePictures::draw(name);
    if (image.isNull())
        return fail(QStringLiteral("unknown picture %1").arg(name));
    QSaveFile out(outPath);
    // If opening or encoding fails, commit is not reached and QSaveFile drops its temporary file;
    // a picture already at outPath stays.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPG", 92) || !out.commit())
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    return 0;
}

}   // namespace

int main(int argc, char **argv)
{
    // QGuiApplication picks its platform when it is built, so this must come first; "offscreen"
    // works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // With "sql a.sql b.sql out.abs" there are 5 arguments: mid(2, 2) takes the two scripts and
    // last() the output.
    if (args.size() >= 4 && args[1] == QLatin1String("sql"))
        return makeDatabase(args.mid(2, args.size() - 3), args.last());
    if (args.size() == 4 && args[1] == QLatin1String("picture"))
        return makePicture(args[2], args[3]);
    return fail(QStringLiteral("usage: lb_make_sample sql <script> <out> | picture <name> <out>"));
}
