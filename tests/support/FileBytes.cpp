/*
 * Reads and writes whole files and copies folder trees file by file, for tests.
 */
#include "tests/support/FileBytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace lbtest {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for the
    // failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Copying /a to /t turns /a/b/c.txt into /t/b/c.txt.
        const QString copy = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        // QFile::copy does not overwrite, so an existing target ends the copying with false;
        // copies made before it stay.
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()) || !QFile::copy(file, copy))
            return false;
        // QFile::copy takes over the permissions, so a read-only source would give a read-only
        // copy.
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

}   // namespace lbtest
