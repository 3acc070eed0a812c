#include "certificate/SerialMaker.h"

namespace {
// Day number of 1 January of the year 1 (counted as day 1) on the Julian day scale.
constexpr qint64 kJulianDayOfYearOne = 1721426;
constexpr qint64 kDayOffset = 730000;   // 3 September 1999 counts 0
}   // namespace

QString SerialMaker::MakeSerialAt(const QDateTime &localTime, const QString &prefix, const QString &suffix)
{
    const qint64 dayNumber = localTime.date().toJulianDay() - kJulianDayOfYearOne + 1;
    const qint64 dayCount = dayNumber - kDayOffset;
    const qint64 twoSeconds = localTime.time().msecsSinceStartOfDay() / 2000;
    auto hex = [](qint64 value) { return QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0')); };
    return prefix + hex(dayCount) + hex(twoSeconds) + suffix;
}

QString SerialMaker::MakeSerial(const QString &prefix, const QString &suffix) const
{
    return MakeSerialAt(Clock ? Clock() : QDateTime::currentDateTime(), prefix, suffix);
}
