// Why a write failed, in the user's words: the table of reasons, a real full device, and a
// copy onto a full disk that leaves no truncated file behind.

#include "certificate/WebPage.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/WriteErrors.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FullDisk.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

using lbtest::u;

TEST(WriteErrors, SystemErrorsGiveTheirReasonInGerman)
{
    const struct
    {
        int error;
        const char *reason;
    } cases[] = {
        {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
        {EACCES, "Keine Berechtigung"},
        {EPERM, "Keine Berechtigung"},
        {EROFS, "Der Datenträger ist schreibgeschützt"},
        {ENOENT, "Der Ordner existiert nicht"},
        {EDQUOT, "Das Speicherkontingent auf dem Datenträger ist erschöpft"},
        {0, "Unbekannter Fehler"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WriteErrors::ReasonForErrno(c.error), u(c.reason)) << c.error;
    // A number outside the table still says which error it was.
    EXPECT_TRUE(WriteErrors::ReasonForErrno(EPROTO).contains(QString::number(EPROTO)));

    // A device that is always full, as a file write meets it.
    QFile full(QStringLiteral("/dev/full"));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    errno = 0;
    EXPECT_EQ(full.write(QByteArray(4096, 'x')), -1);
    EXPECT_EQ(WriteErrors::ReasonFor(full, errno), u("Kein Speicherplatz mehr auf dem Datenträger"));
    // Without errno, Qt's own error of the file decides.
    EXPECT_EQ(WriteErrors::ReasonFor(full, 0), u("Kein Speicherplatz mehr auf dem Datenträger"));
}

TEST(WriteErrors, WholeFileWritesLeaveTheOlderFileOrNothing)
{
    lbtest::FullDisk disk;
    const QString target = disk.path() + u("/Seite.htm");
    if (disk.real()) {
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("alt");
    }
    EXPECT_EQ(WriteErrors::WriteWhole(target, QByteArray(256 * 1024, 'x')),
              u("Kein Speicherplatz mehr auf dem Datenträger"));
    QFile older(target);
    EXPECT_EQ(older.open(QIODevice::ReadOnly) ? older.readAll() : QByteArray(), disk.real() ? "alt" : "");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), disk.real() ? 1 : 0);
}

TEST(WriteErrors, ACopyOntoAFullDiskSaysSoAndLeavesNoTruncatedFile)
{
    lbtest::FullDisk disk;
    if (!disk.real())
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    QTemporaryDir source;
    QFile big(source.filePath(u("Hintergrund.jpg")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(256 * 1024, 'j'));
    big.close();

    QStringList problems;
    EXPECT_FALSE(FileCopy::Copy(big.fileName(), disk.path(), FileCopy::Collision::Replace, {},
                                [&](const QString &text) { problems << text; }));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(u("Kein Speicherplatz mehr auf dem Datenträger"))) << problems[0].toStdString();
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A file that cannot be read says why in the same words: missing, a folder, no permission.
TEST(WriteErrors, ReadFailuresGiveTheirReasonInGerman)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u("fehlt/index.htm"));
    try {
        WebPage::ReadTemplate(missing);
        ADD_FAILURE() << "a missing web template was read";
    } catch (const ELorbeerblatt &e) {
        EXPECT_EQ(e.message(),
                  u("Die Web-Vorlage \"%1\" kann nicht gelesen werden: Die Datei existiert nicht")
                      .arg(QDir::toNativeSeparators(missing)));
    }

    QFile folder(dir.path());
    errno = 0;
    EXPECT_FALSE(folder.open(QIODevice::ReadOnly) && folder.read(1).size() == 1);
    EXPECT_EQ(WriteErrors::ReadReasonFor(folder, errno), u("Unter diesem Namen besteht ein Ordner"));

    // Root reads every file, so only an ordinary user sees the permission refused.
    const QString locked = dir.filePath(u("gesperrt.csv"));
    lbtest::writeFile(locked, "Name\n");
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QFile lockedFile(locked);
    errno = 0;
    if (!lockedFile.open(QIODevice::ReadOnly)) {
        EXPECT_EQ(WriteErrors::ReadReasonFor(lockedFile, errno), u("Keine Berechtigung"));
    }
}

}   // namespace
