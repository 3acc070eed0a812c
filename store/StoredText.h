#pragma once
// A text read from the database as it was written.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstring>

// The UTF-8 bytes of a stored text as a QString. QString::fromUtf8 would drop a leading U+FEFF
// as a byte-order mark; a stored value keeps every one, so that it compares equal to what was
// written.
inline QString StoredText(const char *data, qsizetype size)
{
    if (!data)
        return QString();
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        // Every U+FEFF stays, also a second one right after the first.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(data, size));
    }
    return QString::fromUtf8(data, size);
}
