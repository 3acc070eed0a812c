// QR symbols read back by a real decoder (zbarimg) from their drawn picture.

#include "certificate/QrCode.h"
#include "tests/support/Utf8.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns what zbarimg prints for the picture. If zbarimg can't start, times out or finds no
// symbol, the result is empty, so a comparison with the text fails. Trimming removes the line end
// zbarimg adds, so a sample text must not start or end with white space.
QString decode(const QImage &picture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qr.png"));
    if (!picture.save(file))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    // -Sbinary: the symbol's bytes as they are, without zbar's guess of a character set.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), file});
    zbar.waitForFinished(30000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

}   // namespace

TEST(QrCode, DecodesToTheTextItWasMadeOf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_FAIL() << "zbarimg (zbar-tools) is not installed";
    // Plain ASCII, an umlaut that needs UTF-8, and a length of 300 characters.
    for (const QString &text :
         {QStringLiteral("http://192.168.1.20:8080/"), lbtest::u("https://lauf.example/pruefen.htm#7K3QZ-Müller"),
          QString(300, QLatin1Char('x'))}) {
        const QrCode code = QrCode::encode(text);
        ASSERT_FALSE(code.isNull()) << text.toStdString();
        EXPECT_EQ(code.sizeWithQuietZone(), code.size() + 2 * QrCode::QuietZone);
        EXPECT_EQ(decode(code.image(6)), text);
    }
}

TEST(QrCode, EmptyOrTooLongTextGivesNoSymbol)
{
    EXPECT_TRUE(QrCode::encode(QString()).isNull());
    // 4000 bytes exceed even the largest QR symbol, which holds 2953.
    EXPECT_TRUE(QrCode::encode(QByteArray(4000, 'a')).isNull());
    // A null symbol can still be asked for its path and gives an empty one.
    EXPECT_TRUE(QrCode::encode(QString()).path(QRectF(0, 0, 10, 10)).isEmpty());
}
