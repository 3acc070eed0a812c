#pragma once
// Turns the bytes of a text results file into text: a byte-order mark names the encoding
// (UTF-8, UTF-16); otherwise the bytes are UTF-8 when they are valid UTF-8 and
// Windows-1252 when not, or the encoding the user chose.

#include "store/ImportTable.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>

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

// The same rules for a file read piece by piece, so that the file never needs to be in memory
// whole: Start() reads the byte-order mark and, where the encoding is to be found out, the
// whole file once to see whether it is valid UTF-8; Next() then gives the text a piece at a
// time, each ending between two characters.
class ImportTextPieces
{
public:
    static constexpr qint64 PieceSize = qint64(1) << 20;

    // device is open for reading and can go back to its start. False when it cannot be read.
    bool Start(QIODevice &device, ImportEncoding wanted = ImportEncoding::Automatic);
    // The next piece; empty once the text has ended.
    QString Next();
    bool AtEnd() const { return m_atEnd; }
    // Read errors on the way (after Start).
    bool Failed() const { return m_failed; }
    ImportEncoding Encoding() const { return m_encoding; }
    bool ByteOrderMark() const { return m_byteOrderMark; }

private:
    QByteArray readPiece();

    QIODevice *m_device = nullptr;
    ImportEncoding m_encoding = ImportEncoding::Utf8;
    bool m_byteOrderMark = false;
    bool m_atEnd = false;
    bool m_failed = false;
    QByteArray m_carry;   // bytes of a character that the previous piece cut
    QStringDecoder m_utf16;
};
