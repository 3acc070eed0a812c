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

// Strict UTF-8: the decoder reports invalid sequences instead of replacing them silently.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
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
