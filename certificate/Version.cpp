/*
 * Turns three stamps into one display text. Each stamp has its own default, so one without a value
 * still leaves the text in its usual form.
 */
#include "certificate/Version.h"

namespace {
const QString kVersionStamp = QStringLiteral("$Version: 01.04 $");
const QString kDateStamp = QStringLiteral("$VersDate: 2019-OCT-10 $");
const QString kTimeStamp = QStringLiteral("$VersTime: 18:56 $");
}   // namespace

QString StampValue(const QString &defaultValue, const QString &stamp)
{
    const int colon = stamp.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return defaultValue;
    // Up to, not including, the last two characters (the blank and the closing "$").
    const int count = stamp.size() - 2 - (colon + 1);
    // "$Version: 01.04 $" gives 17 - 2 - 9 = 6 characters, " 01.04". "$Version:$" gives -1, which
    // mid() would take as everything up to the end.
    if (count <= 0)
        return defaultValue;
    const QString inner = stamp.mid(colon + 1, count);
    QString value;
    for (const QChar c : inner) {
        if (c.unicode() > 32)
            value.append(c);
    }
    return value.isEmpty() ? defaultValue : value;
}

QString VersionText()
{
    return StampValue(QStringLiteral("00.00.00"), kVersionStamp) + QStringLiteral(" (")
        + StampValue(QStringLiteral("0000-Jan-00"), kDateStamp) + QStringLiteral("; ")
        + StampValue(QStringLiteral("00:00"), kTimeStamp) + QLatin1Char(')');
}
