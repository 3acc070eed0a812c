#pragma once
// The current row of an SQLite statement as text; needs nothing but SQLite and Qt, so the
// fuzz targets read their files back with it as well as the tests.

#include "store/StoredText.h"

#include <QByteArray>
#include <QStringList>

#include <sqlite3.h>

namespace lbtest {

// A stored text as it was written, every leading U+FEFF kept (store/StoredText.h).
inline QString textAsStored(const char *data, int size)
{
    return StoredText(data, size);
}

// Each column of the statement's current row as text, NULL as "<NULL>".
inline QStringList rowAsText(sqlite3_stmt *stmt)
{
    QStringList row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
            row << QStringLiteral("<NULL>");
        else
            row << textAsStored(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                sqlite3_column_bytes(stmt, c));
    }
    return row;
}

}   // namespace lbtest
