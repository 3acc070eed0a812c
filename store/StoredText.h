#pragma once
// A text read from the database as it was written.

#include <QString>
#include <cstring>

// The UTF-8 bytes of a stored text as a QString. QString::fromUtf8 would drop a leading U+FEFF
// as a byte-order mark; a stored value keeps it, so that it compares equal to what was written.
inline QString StoredText(const char *data, qsizetype size)
{
    if (!data)
        return QString();
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(data + 3, size - 3);
    return QString::fromUtf8(data, size);
}
