#pragma once
// Whole files written and read back as bytes, and folders copied.

#include <QByteArray>
#include <QString>

namespace lbtest {

// Writes bytes to path (replacing the file); fails the test when it cannot be opened.
void writeFile(const QString &path, const QByteArray &bytes);

// The bytes of the file at path; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Copies a folder with everything below it, each copy writable; false when a file cannot be
// copied.
bool copyFolder(const QString &from, const QString &to);

}   // namespace lbtest
