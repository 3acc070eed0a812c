#pragma once
// Time-stamp identifiers: prefix, day count and two-second count as upper-case hex, suffix.

#include <QDateTime>
#include <QString>
#include <functional>

class SerialMaker
{
public:
    // The clock; tests replace it. Returns the local date and time.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    QString MakeSerial(const QString &prefix, const QString &suffix) const;
    static QString MakeSerialAt(const QDateTime &localTime, const QString &prefix, const QString &suffix);
};
