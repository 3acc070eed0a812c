// The version text from its stamps and the time-stamp identifiers.

#include "certificate/SerialMaker.h"
#include "certificate/Version.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Version, StampValues)
{
    struct Case
    {
        const char *defaultValue, *stamp, *expected;
    };
    const Case cases[] = {
        {"00.00.00", "$Version: 01.04 $", "01.04"},
        {"0000-Jan-00", "$VersDate: 2019-OCT-10 $", "2019-OCT-10"},
        {"00:00", "$VersTime: 18:56 $", "18:56"},     // only the first colon counts
        {"00.00.00", "$Version:    $", "00.00.00"},   // only blanks: the default
        {"00.00.00", "$Version: $", "00.00.00"},
        {"00.00.00", "$Version: 1 2 $", "12"},    // blanks drop out
        {"00.00.00", "$Version: 1\t2 $", "12"},   // and control characters
        {"00.00.00", "no colon here", "00.00.00"},
        {"d", "$X:$", "d"},   // nothing between colon and end
        {"d", ":", "d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StampValue(QString::fromUtf8(c.defaultValue), QString::fromUtf8(c.stamp)),
                  QString::fromUtf8(c.expected))
            << c.stamp;
    EXPECT_EQ(VersionText(), QStringLiteral("01.04 (2019-OCT-10; 18:56)"));
}

TEST(Serials, WorkedExampleAndItsBounds)
{
    const QDateTime example(QDate(2024, 5, 17), QTime(13, 45, 10, 500));
    EXPECT_EQ(SerialMaker::MakeSerialAt(example, QStringLiteral("LBB"), QString()), QStringLiteral("LBB233F60B3"));
    EXPECT_EQ(SerialMaker::MakeSerialAt(example, QStringLiteral("ID: X"), QString()), QStringLiteral("ID: X233F60B3"));
    EXPECT_EQ(SerialMaker::MakeSerialAt(example, QString(), QStringLiteral("-s")), QStringLiteral("233F60B3-s"));

    struct Case
    {
        QDate date;
        QTime time;
        const char *expected;
    };
    const Case cases[] = {
        {QDate(1999, 9, 3), QTime(0, 0), "00000000"},           // day 730000 counts 0
        {QDate(1999, 9, 4), QTime(0, 0, 1, 999), "00010000"},   // still the first two seconds
        {QDate(1999, 9, 4), QTime(0, 0, 2), "00010001"},
        {QDate(2024, 5, 17), QTime(23, 59, 59, 999), "233FA8BF"},   // last count of the day
        {QDate(2024, 5, 18), QTime(0, 0), "23400000"},              // midnight: day + 1, count 0
        {QDate(2179, 2, 6), QTime(12, 0), "FFFF5460"},              // the last four-digit day
        {QDate(2179, 2, 7), QTime(12, 0), "100005460"},             // then five digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(SerialMaker::MakeSerialAt(QDateTime(c.date, c.time), QString(), QString()),
                  QString::fromUtf8(c.expected))
            << c.date.toString(Qt::ISODate).toStdString();
}

TEST(Serials, UsesItsReplaceableClock)
{
    SerialMaker serials;
    QDateTime now(QDate(2024, 5, 17), QTime(13, 45, 10, 500));
    serials.Clock = [&] { return now; };
    const QString first = serials.MakeSerial(QStringLiteral("LBB"), QString());
    now = now.addMSecs(1400);   // same two seconds
    EXPECT_EQ(serials.MakeSerial(QStringLiteral("LBB"), QString()), first);
    now = now.addMSecs(200);
    EXPECT_EQ(serials.MakeSerial(QStringLiteral("LBB"), QString()), QStringLiteral("LBB233F60B4"));

    // The real clock gives eight hex digits with neither prefix nor suffix.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(SerialMaker().MakeSerial({}, {})).hasMatch());
}
