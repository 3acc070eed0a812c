#pragma once
// Turns the bytes of a text results file into text: a byte-order mark names the encoding
// (UTF-8, UTF-16); otherwise the bytes are UTF-8 when they are valid UTF-8 and
// Windows-1252 when not, or the encoding the user chose.

#include "store/ImportTable.h"

#include <QByteArray>
#include <QString>

struct DecodedText
{
    QString text;   // without the byte-order mark
    ImportEncoding encoding = ImportEncoding::Utf8;
    bool byteOrderMark = false;
};

namespace ImportTextDecoder {

DecodedText Decode(const QByteArray &bytes, ImportEncoding wanted = ImportEncoding::Automatic);
// Windows-1252 bytes as text; the five bytes the code page leaves undefined keep their
// Latin-1 meaning.
QString FromWindows1252(const QByteArray &bytes);

}   // namespace ImportTextDecoder
