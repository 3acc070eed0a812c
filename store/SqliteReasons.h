#pragma once
// The reasons SQLite gives for the failures a user meets (a full disk, a file another
// program holds, a file that is no database, is read-only, cannot be opened, is damaged or
// lacks its table) in the user's words. Other engine texts stay as they are: they name a
// fault of the program, not of the file.

#include <QString>

namespace SqliteReasons {

QString German(const QString &engineText);

}   // namespace SqliteReasons
