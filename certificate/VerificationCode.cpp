/*
 * Makes a certificate's code from a keyed hash and, separately, a plain hash of that code. OfRow
 * only fetches the five columns and passes them to Compute, so both ways give the same code for
 * the same values.
 */
#include "certificate/VerificationCode.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace VerificationCode {

QString Compute(const QByteArray &secret, const QString &raceId, const QString &athleteId, const QString &name,
                const QString &vorname, const QString &leistung)
{
    const QStringList parts {raceId.trimmed(), athleteId.trimmed(), name.trimmed(), vorname.trimmed(),
                             leistung.trimmed()};
    // The separator keeps the field borders in the message: without it "AB", "C" and "A", "BC"
    // would give the same code.
    const QByteArray message = parts.join(QChar(0x1F)).toUtf8();
    const QByteArray digest = QMessageAuthenticationCode::hash(message, secret, QCryptographicHash::Sha256);

    // Bits from the first byte on, most significant first.
    QString code;
    code.reserve(Length);
    for (int i = 0; i < Length; ++i) {
        int value = 0;
        // Character 1 takes bits 5 to 9: the last three of byte 0 and the first two of byte 1.
        for (int bit = i * 5; bit < i * 5 + 5; ++bit) {
            const auto byte = static_cast<unsigned char>(digest.at(bit / 8));
            value = (value << 1) | ((byte >> (7 - bit % 8)) & 1);
        }
        code.append(QLatin1Char(Alphabet[value]));
    }
    return code;
}

QString OfRow(const QByteArray &secret, const std::function<QString(const QString &)> &column)
{
    return Compute(secret, column(QStringLiteral("RaceID")), column(QStringLiteral("AthleteID")),
                   column(QStringLiteral("Name")), column(QStringLiteral("Vorname")),
                   column(QStringLiteral("Leistung")));
}

QString Digest(const QString &code)
{
    // The code is hashed exactly as given, so a lower-case spelling yields another digest.
    return QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}   // namespace VerificationCode
