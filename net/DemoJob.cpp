/*
 * Builds the messages of a fixed sample job as text and feeds them to a JobIntake one after
 * another. The runners stand in constant tables: row() turns one of them into an object, block()
 * strings fourteen objects into an ADD member, and job() puts the result into the envelope that
 * carries the job id. DemoJobMessages() fixes the order: the clear together with the first block,
 * five more blocks, then a last row with the print start. The same tables serve all six blocks,
 * told apart by the message index inside the athlete ids.
 */
#include "net/DemoJob.h"

#include "net/JobIntake.h"

namespace {

// Goes into each message twice, as JIDS and as SDIJ, so all of them name the same job.
const QString JobId = QStringLiteral("LBB1A62693C");

struct Athlete
{
    // Fills five digits of the athlete id, so it has to stay below 100000 for the id to keep its
    // length.
    int number;
    const char16_t *name;
    const char16_t *firstName;
    const char16_t *team;
    const char16_t *ageClass;
    const char16_t *value;
    const char16_t *place;
    const char16_t *ageClassPlace;
};

struct Race
{
    const char16_t *id;
    const char16_t *name;
    const char16_t *title;
    char digit;   // race digit of the athlete identifiers
};

const Race HourRun {u"R00000001", u"Stundenlauf", u"1/1 StdL", '0'};
const Race HalfHourRun {u"R00000002", u"Halbstundenlauf", u"1/2 StdL", '2'};

// Ordered by place. block() takes the first five entries in a loop and the sixth by its index, so
// a shorter table would be read past its end and a seventh entry would be left out.
const Athlete HalfHour[] = {
    {1, u"Schmidt", u"Anna", u"LG Würzburg", u"W35", u"6850", u"1", u"1"},
    {2, u"Becker", u"Julia", u"TV Bergheim", u"W40", u"6620", u"2", u"1"},
    {3, u"Hoffmann", u"Sabine", u"TSV Schöneck", u"W45", u"6410", u"3", u"1"},
    {4, u"Wagner", u"Claudia", u"LAV Sparta", u"W40", u"6380", u"4", u"2"},
    {5, u"Richter", u"Petra", u"SC Ahornhain", u"W50", u"6120", u"5", u"1"},
    {6, u"Klein", u"Monika", u"LG Würzburg", u"W55", u"5940", u"6", u"1"},
};

const Athlete Hour[] = {
    {1, u"Neumann", u"Katrin", u"TSV Schöneck", u"W30", u"13250", u"1", u"1"},
    {2, u"Schwarz", u"Heike", u"LAV Sparta", u"W35", u"12980", u"2", u"1"},
    {3, u"Zimmermann", u"Birgit", u"TV Bergheim", u"W45", u"12640", u"3", u"1"},
    {4, u"Hartmann", u"Susanne", u"SC Ahornhain", u"W40", u"12410", u"4", u"1"},
    {5, u"Lange", u"Martina", u"LG Würzburg", u"W50", u"12150", u"5", u"1"},
    {6, u"Schulz", u"Andrea", u"TV Bergheim", u"W35", u"11870", u"6", u"2"},
    {7, u"Braun", u"Karin", u"LAV Sparta", u"W55", u"11420", u"7", u"1"},
    {8, u"Vogel", u"Ute", u"SC Ahornhain", u"W45", u"10980", u"8", u"2"},
};

// Sent once, in the last message. Place 7 follows the six runners of HalfHour, and the high number
// keeps this id apart from those of block 0, which has message index 0 too.
const Athlete LateRunner {99992, u"Fischer", u"Renate", u"TV Bergheim", u"W60", u"5710", u"7", u"1"};

// Neither key nor value is escaped, so the tables must hold no quotation marks or backslashes.
QString member(const QString &key, const QString &value)
{
    return QLatin1Char('"') + key + QStringLiteral("\":\"") + value + QLatin1Char('"');
}

// One row object; blanks between its members, as the timing software writes them.
QString row(const Race &race, const Athlete &athlete, int messageIndex, bool withTitle)
{
    // Number 2 of the half-hour run at message index 3 gives A20300002, the same number in the
    // hour run A00300002. The index keeps a runner who returns in each block from getting the same
    // id again.
    const QString athleteId = QStringLiteral("A%1%2%3")
                                  .arg(QLatin1Char(race.digit))
                                  .arg(messageIndex, 2, 10, QLatin1Char('0'))
                                  .arg(athlete.number, 5, 10, QLatin1Char('0'));
    QStringList members;
    members << member(QStringLiteral("RID"), QString::fromUtf16(race.id)) << member(QStringLiteral("AID"), athleteId)
            << member(QStringLiteral("NNAME"), QString::fromUtf16(athlete.name))
            << member(QStringLiteral("FNAME"), QString::fromUtf16(athlete.firstName))
            << member(QStringLiteral("TEAM"), QString::fromUtf16(athlete.team))
            << member(QStringLiteral("RACE"), QString::fromUtf16(race.name));
    // Block 0 goes without these two members and the later rows have them, so the job contains
    // both shapes of row.
    if (withTitle) {
        members << member(QStringLiteral("WBTITLE"), QString::fromUtf16(race.title))
                << member(QStringLiteral("DISTANCE"), QStringLiteral("0km"));
    }
    members << member(QStringLiteral("AK"), QString::fromUtf16(athlete.ageClass))
            << member(QStringLiteral("VALUE"), QString::fromUtf16(athlete.value))
            << member(QStringLiteral("PL"), QString::fromUtf16(athlete.place))
            << member(QStringLiteral("AKPL"), QString::fromUtf16(athlete.ageClassPlace))
            << member(QStringLiteral("WB"), QStringLiteral("Mühlenauer Herbstlauf"))
            << member(QStringLiteral("ORT"), QStringLiteral("Sportpark Lorbeerstadt an der Aue"))
            << member(QStringLiteral("DATE"), QStringLiteral("01.11.2011"));
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString job(const QString &operations)
{
    // Both arguments are filled in by one call, so a percent sign within the operations is not
    // taken for a placeholder, as it could be with chained calls.
    return QStringLiteral("{\"JIDS\":\"%1\",\"DBNAMES\":{%2},\"SDIJ\":\"%1\"}").arg(JobId, operations);
}

// Fourteen rows: five of the half-hour run, eight of the hour run, one more half-hour runner.
QString block(int messageIndex)
{
    const bool withTitle = messageIndex > 0;
    QString rows;
    for (int i = 0; i < 5; ++i)
        rows += row(HalfHourRun, HalfHour[i], messageIndex, withTitle) + QLatin1Char(',');
    for (const Athlete &athlete : Hour)
        rows += row(HourRun, athlete, messageIndex, withTitle) + QLatin1Char(',');
    // The sixth runner comes after the hour run, so the race changes twice within a block and the
    // rows of one race do not arrive in one piece.
    rows += row(HalfHourRun, HalfHour[5], messageIndex, withTitle) + QLatin1Char(',');
    return QStringLiteral("\"ADD\":[") + rows + QStringLiteral("],");
}

}   // namespace

QStringList DemoJobMessages()
{
    QStringList messages;
    // CLEAR has to come ahead of the rows; sent after them it could take the new rows away as
    // well.
    messages << job(QStringLiteral("\"CLEAR\":\"ALL\",") + block(0));
    for (int index = 1; index <= 5; ++index)
        messages << job(block(index));
    // The print start travels with the last row, so it is not asked for before all 6 * 14 + 1 = 85
    // rows are on their way.
    messages << job(QStringLiteral("\"ADD\":[") + row(HalfHourRun, LateRunner, 0, true)
                    + QStringLiteral("],\"PRINT\":\"START\""));
    return messages;
}

void SendDemoJob(JobIntake &intake)
{
    const QStringList messages = DemoJobMessages();
    // Waits between two messages but not after the last: seven messages make six pauses of 20 ms,
    // 120 ms in all.
    for (int i = 0; i < messages.size(); ++i) {
        intake.SendJSonMessage(messages[i]);
        if (i + 1 < messages.size())
            intake.Delay.WaitMs(20);
    }
}
