#include "store/ImportTextDecoder.h"

#include <QStringDecoder>
#include <array>

namespace ImportTextDecoder {

namespace {
// Bytes 0x80..0x9F of Windows-1252; 0 marks the undefined ones.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool startsWith(const QByteArray &bytes, const char *mark, int size)
{
    return bytes.size() >= size && std::equal(mark, mark + size, bytes.constData());
}

// The length of the bytes up to the last character that is complete in them: what follows
// is the start of a UTF-8 sequence that the next piece completes.
qsizetype completeUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;   // a continuation byte: its lead byte stands before it
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? n - back : n;
    }
    return n;
}

// Strict UTF-8: the decoder reports invalid sequences instead of replacing them silently. A
// U+FEFF it meets first is text (the byte-order mark was taken off before), also at the start
// of a piece of a file read piece by piece.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    return !decoder.hasError();
}
}   // namespace

QString FromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t mapped = b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : 0;
        *out++ = QChar(mapped ? mapped : char16_t(b));
    }
    return text;
}

DecodedText Decode(const QByteArray &bytes, ImportEncoding wanted)
{
    DecodedText decoded;
    if (startsWith(bytes, "\xEF\xBB\xBF", 3) && wanted != ImportEncoding::Windows1252) {
        decoded.byteOrderMark = true;
        decoded.encoding = ImportEncoding::Utf8;
        decodeUtf8(QByteArrayView(bytes).sliced(3), decoded.text);
        return decoded;
    }
    const bool utf16Le = startsWith(bytes, "\xFF\xFE", 2);
    const bool utf16Be = startsWith(bytes, "\xFE\xFF", 2);
    if ((utf16Le || utf16Be) && (wanted == ImportEncoding::Automatic || wanted == ImportEncoding::Utf16)) {
        decoded.byteOrderMark = true;
        decoded.encoding = ImportEncoding::Utf16;
        QStringDecoder decoder(utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        decoded.text = decoder.decode(QByteArrayView(bytes).sliced(2));
        return decoded;
    }
    if (wanted == ImportEncoding::Windows1252) {
        decoded.encoding = ImportEncoding::Windows1252;
        decoded.text = FromWindows1252(bytes);
        return decoded;
    }
    // UTF-8 when valid (plain ASCII is both); a file that is not valid UTF-8 is Windows-1252,
    // unless UTF-8 was asked for, which then shows replacement characters.
    const bool valid = decodeUtf8(bytes, decoded.text);
    decoded.encoding = ImportEncoding::Utf8;
    if (!valid && wanted != ImportEncoding::Utf8) {
        decoded.encoding = ImportEncoding::Windows1252;
        decoded.text = FromWindows1252(bytes);
    }
    return decoded;
}

}   // namespace ImportTextDecoder

QByteArray ImportTextPieces::readPiece()
{
    QByteArray bytes = m_device->read(PieceSize);
    if (bytes.isEmpty() && !m_device->atEnd())
        m_failed = true;
    return bytes;
}

bool ImportTextPieces::Start(QIODevice &device, ImportEncoding wanted)
{
    m_device = &device;
    const QByteArray head = device.peek(3);
    const bool utf8Mark = head.startsWith("\xEF\xBB\xBF");
    const bool utf16Le = head.startsWith("\xFF\xFE");
    const bool utf16Be = head.startsWith("\xFE\xFF");
    qint64 skip = 0;
    if (utf8Mark && wanted != ImportEncoding::Windows1252) {
        m_byteOrderMark = true;
        m_encoding = ImportEncoding::Utf8;
        skip = 3;
    } else if ((utf16Le || utf16Be) && (wanted == ImportEncoding::Automatic || wanted == ImportEncoding::Utf16)) {
        m_byteOrderMark = true;
        m_encoding = ImportEncoding::Utf16;
        m_utf16 = QStringDecoder(utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        skip = 2;
    } else if (wanted == ImportEncoding::Windows1252) {
        m_encoding = ImportEncoding::Windows1252;
    } else if (wanted == ImportEncoding::Utf8) {
        m_encoding = ImportEncoding::Utf8;
    } else {
        // UTF-8 when the whole file is valid UTF-8 (plain ASCII is both), else Windows-1252.
        bool valid = true;
        QByteArray carry;
        for (;;) {
            QByteArray piece = carry + device.read(PieceSize);
            if (piece.size() == carry.size()) {
                if (!device.atEnd())
                    return false;
                break;
            }
            const qsizetype complete = ImportTextDecoder::completeUtf8(piece);
            QString ignored;
            if (!ImportTextDecoder::decodeUtf8(QByteArrayView(piece).first(complete), ignored)) {
                valid = false;
                break;
            }
            carry = piece.sliced(complete);
        }
        QString ignored;
        valid = valid && ImportTextDecoder::decodeUtf8(carry, ignored);
        m_encoding = valid ? ImportEncoding::Utf8 : ImportEncoding::Windows1252;
        if (!device.seek(0))
            return false;
    }
    return skip == 0 || device.read(skip).size() == skip;
}

QString ImportTextPieces::Next()
{
    if (m_atEnd)
        return QString();
    QByteArray bytes = readPiece();
    const bool last = bytes.isEmpty();
    switch (m_encoding) {
    case ImportEncoding::Utf16: m_atEnd = last; return m_utf16.decode(bytes);
    case ImportEncoding::Windows1252: m_atEnd = last; return ImportTextDecoder::FromWindows1252(bytes);
    case ImportEncoding::Utf8:
    case ImportEncoding::Automatic: break;
    }
    // UTF-8 (replacement characters where it is not valid): a character the piece cut waits
    // for the next one.
    bytes.prepend(m_carry);
    const qsizetype complete = last ? bytes.size() : ImportTextDecoder::completeUtf8(bytes);
    m_carry = bytes.sliced(complete);
    QString text;
    ImportTextDecoder::decodeUtf8(QByteArrayView(bytes).first(complete), text);
    m_atEnd = last;
    return text;
}
