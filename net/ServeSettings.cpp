/*
 * Loads and stores the server's options through QSettings. Read() starts from the defaults in the
 * struct, replaces them with the stored values and brings numbers into their allowed range; it
 * also writes when no PIN is stored. Write() puts the values back under the same keys without
 * checking them, so limits take effect at the next Read().
 */
#include "net/ServeSettings.h"

#include <QRandomGenerator>
#include <QSettings>

namespace {

// A number outside the range is moved to the nearest limit, while a text that is no number gives
// the fallback: for the port, "0" becomes 1, 70000 becomes 65535 and "abc" gives 8080.
int bounded(const QSettings &settings, const char *key, int fallback, int lowest, int highest)
{
    bool ok = false;
    const int value = settings.value(QString::fromLatin1(key), fallback).toInt(&ok);
    return ok ? std::clamp(value, lowest, highest) : fallback;
}

// The fallback counts only when the key is missing. A stored value is true as "1" or "true" in
// either case of letters; other texts, the empty one included, are false.
bool flag(const QSettings &settings, const char *key, bool fallback)
{
    const QString value = settings.value(QString::fromLatin1(key), fallback ? "1" : "0").toString().trimmed();
    return value == QLatin1String("1") || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}   // namespace

QString ServeSettings::RandomPin()
{
    // Draws 0 to 999999 and pads with zeros to six digits, so 42 becomes "000042". The PIN has to
    // stay a text, or its leading zeros are lost.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

ServeSettings ServeSettings::Read()
{
    QSettings settings;
    settings.beginGroup(Group);
    ServeSettings s;
    // The range of 1 to 65535 keeps the cast to quint16 from cutting off digits.
    s.port = quint16(bounded(settings, "Port", s.port, 1, 65535));
    s.bind = settings.value(QStringLiteral("Bind")).toString().trimmed();
    s.limits.connections = bounded(settings, "Connections", s.limits.connections, 16, 100000);
    s.limits.perAddress = bounded(settings, "ConnectionsPerAddress", s.limits.perAddress, 1, 100000);
    s.limits.requestBytes = bounded(settings, "RequestBytes", s.limits.requestBytes, 1024, 1024 * 1024);
    s.limits.headerSeconds = bounded(settings, "HeaderSeconds", s.limits.headerSeconds, 1, 3600);
    s.limits.idleSeconds = bounded(settings, "IdleSeconds", s.limits.idleSeconds, 1, 3600);
    s.rendersPerMinute = bounded(settings, "RendersPerMinute", s.rendersPerMinute, 1, 1000000);
    s.failedLookupsPerMinute = bounded(settings, "FailedLookupsPerMinute", s.failedLookupsPerMinute, 1, 1000000);
    s.cacheMegabytes = bounded(settings, "CacheMB", s.cacheMegabytes, 0, 100000);
    s.wifiName = settings.value(QStringLiteral("WlanName")).toString();
    s.startNumberOnly = flag(settings, "NurStartnummer", false);
    s.linkCertificates = flag(settings, "UrkundenVerlinken", false);
    // A settings object without the group is needed here: the grouped one would look under
    // Server/Files/ResultsUrl.
    s.resultsUrl = QSettings().value(QStringLiteral("Files/ResultsUrl")).toString();
    s.pin = settings.value(QStringLiteral("PIN")).toString().trimmed();
    // Stored at once, so the next Read() finds the same PIN instead of drawing another. A PIN of
    // blanks only counts as missing, since it was trimmed.
    if (s.pin.isEmpty()) {
        s.pin = RandomPin();
        settings.setValue(QStringLiteral("PIN"), s.pin);
    }
    return s;
}

// resultsUrl is left out because it belongs to the group Files and is only read here.
void ServeSettings::Write() const
{
    QSettings settings;
    settings.beginGroup(Group);
    settings.setValue(QStringLiteral("Port"), port);
    settings.setValue(QStringLiteral("Bind"), bind);
    settings.setValue(QStringLiteral("Connections"), limits.connections);
    settings.setValue(QStringLiteral("ConnectionsPerAddress"), limits.perAddress);
    settings.setValue(QStringLiteral("RequestBytes"), limits.requestBytes);
    settings.setValue(QStringLiteral("HeaderSeconds"), limits.headerSeconds);
    settings.setValue(QStringLiteral("IdleSeconds"), limits.idleSeconds);
    settings.setValue(QStringLiteral("RendersPerMinute"), rendersPerMinute);
    settings.setValue(QStringLiteral("FailedLookupsPerMinute"), failedLookupsPerMinute);
    settings.setValue(QStringLiteral("CacheMB"), cacheMegabytes);
    settings.setValue(QStringLiteral("WlanName"), wifiName);
    settings.setValue(QStringLiteral("NurStartnummer"), startNumberOnly ? 1 : 0);
    settings.setValue(QStringLiteral("UrkundenVerlinken"), linkCertificates ? 1 : 0);
    settings.setValue(QStringLiteral("PIN"), pin);
}
