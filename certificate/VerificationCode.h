#pragma once
// The verification code of a certificate, placeholder "[Prüfcode]": ten characters that only
// the holder of the project's secret can make for an athlete's name and time. The formula is
// fixed, so codes printed today still check with every later version:
// HMAC-SHA-256 with the secret over the UTF-8 of RaceID, AthleteID, Name, Vorname and
// Leistung, each trimmed, joined by U+001F; the first 50 bits of the digest, five at a time,
// as characters of Alphabet.

#include <QByteArray>
#include <QString>
#include <functional>

namespace VerificationCode {

inline const QString Placeholder = QStringLiteral("Prüfcode");
// 32 symbols: digits and capitals without 0, 1, I and O, which are easily mistaken.
inline constexpr char Alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int Length = 10;

// The code for the five values with the secret.
QString Compute(const QByteArray &secret, const QString &raceId, const QString &athleteId, const QString &name,
                const QString &vorname, const QString &leistung);

// The code of a result row; column gives a column's value (empty when there is none).
QString OfRow(const QByteArray &secret, const std::function<QString(const QString &)> &column);

// The lower-case hex SHA-256 of the code's UTF-8: how the check page knows a code without
// holding the code itself.
QString Digest(const QString &code);

}   // namespace VerificationCode
