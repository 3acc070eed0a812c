// The job intake on real loopback UDP with real SQLite files: collecting datagrams, the job
// checks, the operations in order, the row rules, and datagrams that wait behind a command.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "net/JobIntake.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackSend.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using lbtest::waitFor;

// Both box texts the tests expect in full start with this: noTemplateRow() appends the template's
// path, and the test with the missing results file appends that file's path.
const QString NotUsable = QStringLiteral("Template oder/und Ergebnisse können nicht geöffnet werden.");
// Used twice, so its form matters: table() puts it into the SELECT, and the row rules test splits
// it at ", " to find a column by name. The order also fixes the joined row strings and plain
// indexes, such as 6 for WbTitel.
const QString Columns = QStringLiteral("RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
                                       "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum");

// Waits in an event loop of its own instead of sleeping, so that sockets and timers go on working.
// That is what lets the receive time-out run out during a pause.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes the operations as raw JSON members, so a test can repeat a member or give it a wrong type.
// Without a third argument the closing "SDIJ" repeats the identifier; an empty QByteArray is a
// value of its own and gives "SDIJ":"", which is not the same as leaving it out.
QByteArray job(const QByteArray &operations, const QByteArray &jids = "LBB1A62693C",
               std::optional<QByteArray> sdij = std::nullopt)
{
    return "{\"JIDS\":\"" + jids + "\",\"DBNAMES\":{" + operations + "},\"SDIJ\":\"" + sdij.value_or(jids) + "\"}";
}

// Further members go in as raw text and must start with their own comma, for example ,"TEAM":"LG".
// Nothing is escaped here, so id and name must not hold quotes or backslashes.
QByteArray row(const QByteArray &id, const QByteArray &name, const QByteArray &more = {})
{
    return "{\"RID\":\"R1\",\"AID\":\"" + id + "\",\"NNAME\":\"" + name + "\"" + more + "}";
}

class IntakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        templatePath = lbtest::makeTemplateFile(dir.path());
        // The one row "Alt" is the witness in most tests: as long as names() still gives it, no
        // "CLEAR" was carried out.
        resultsPath = lbtest::makeResultsFile(dir.path(),
                                              {{QStringLiteral("R9"),
                                                QStringLiteral("A9"),
                                                QStringLiteral("Alt"),
                                                QStringLiteral("Otto"),
                                                {},
                                                QStringLiteral("Lauf"),
                                                {},
                                                {},
                                                QStringLiteral("1"),
                                                {},
                                                {},
                                                {},
                                                QStringLiteral("01.11.2011")}});
        // The two paths are handed over as functions that read the fixture's members when called,
        // so a test can point resultsPath at another file after SetUp. The command callback notes
        // the surnames before it calls onCommand, so namesSeen is the state of the file at the
        // start of the command, whatever the hook does afterwards.
        intake = std::make_unique<JobIntake>(
            core, gate, [this] { return templatePath; }, [this] { return resultsPath; },
            [this](OutputKind kind) {
                commands.push_back({kind, names()});
                if (onCommand)
                    onCommand(kind);
            });
        intake->SetDisplay(lbtest::seamDisplay);
        // Port 0 lets the system choose a free port. The number is known only once the endpoint is
        // bound, so TxPort can be set only after DataModuleCreate.
        intake->UDPJson.RxPort = 0;
        intake->DataModuleCreate();
        ASSERT_TRUE(intake->UDPJson.Active());
        ASSERT_TRUE(intake->UDPJsonTx.Active());
        intake->UDPJsonTx.TxPort = intake->UDPJson.BoundPort();
        // Puts a counter in front of the intake's own handler. It counts datagrams handed over,
        // not jobs done: one that arrives during a command or an open box counts at once, although
        // its job may run much later.
        intake->UDPJson.SetOnReceive([this](const QString &host, quint16 port, const DatagramBuffer &buffer, int size) {
            ++received;
            intake->UDPJsonReceive(host, port, buffer, size);
        });
    }

    // Runs before the fixture's members are destroyed, so the module is shut down while the files,
    // the core and the gate still exist.
    void TearDown() override { intake->DataModuleDestroy(); }

    // Sends one datagram from the intake's own sending endpoint and waits until it arrived.
    void send(const QByteArray &datagram)
    {
        // Taken before sending, so the wait is for this datagram. A send() inside a message or
        // command hook takes its own count and works in the same way.
        const int before = received;
        ASSERT_EQ(intake->UDPJsonTx.SendData(datagram.constData(), int(datagram.size())), datagram.size());
        ASSERT_TRUE(waitFor([&] { return received > before; }));
    }

    // Sends one datagram from another loopback address.
    void sendFrom(const char *source, const QByteArray &datagram)
    {
        lbtest::sendDatagramFrom(source, intake->UDPJson.BoundPort(), datagram);
        const int before = received;
        // Waits at most 300 ms and does not assert the result; a test that needs the arrival
        // checks received itself.
        waitFor([&] { return received > before; }, 300);
    }

    // Gives one list per row with the values in the order of Columns. Sorting by rowid shows the
    // rows in the order in which they were added.
    std::vector<QStringList> table() const
    {
        return lbtest::querySqlite(resultsPath,
                                   QStringLiteral("SELECT %1 FROM RaceRecords ORDER BY rowid").arg(Columns));
    }

    // The surnames in the results file, as another program would read them.
    // The intake's text for a template without its Template row.
    QString noTemplateRow() const
    {
        return NotUsable
            + QStringLiteral("\nDas Template %1 hat keine Zeile in der Tabelle Template.")
                  .arg(QDir::toNativeSeparators(templatePath));
    }

    // Queries the file by its path and not through core, so it shows what a reader outside the
    // intake gets at that moment.
    QStringList names() const
    {
        QStringList result;
        for (const QStringList &r :
             lbtest::querySqlite(resultsPath, QStringLiteral("SELECT Name FROM RaceRecords ORDER BY rowid")))
            result << r[0];
        return result;
    }

    struct Command
    {
        OutputKind kind;
        // The surnames in the file when the command began. This proves the order of the
        // operations: an "ADD" that stands after a "PRINT" must be absent here.
        QStringList namesSeen;
    };

    lbtest::MessageRecorder messages;
    QTemporaryDir dir;
    QString templatePath, resultsPath;
    DataCore core;
    CommandGate gate;
    // Declared after core and gate, from which it is built, so it is destroyed before them.
    std::unique_ptr<JobIntake> intake;
    std::vector<Command> commands;
    // Optional hook that runs inside the command. A test can keep the command open with it, as a
    // modal preview would, and send more datagrams meanwhile.
    std::function<void(OutputKind)> onCommand;
    int received = 0;
};

TEST_F(IntakeTest, OneDatagramJobClearsAddsAndPrintsInOrder)
{
    send(job("\"CLEAR\":\"ALL\",\"ADD\":["
             + row("A1", "Erste",
                   ",\"FNAME\":\"Eva\",\"TEAM\":\"LG\",\"RACE\":\"Lauf\","
                   "\"WBTITLE\":\"1/1\",\"DISTANCE\":\"5km\",\"AK\":\"W40\",\"VALUE\":\"1234\","
                   "\"PL\":\"1\",\"AKPL\":\"2\",\"WB\":\"Herbstlauf\",\"ORT\":\"Ort\","
                   "\"DATE\":\"01.11.2011\"")
             + "," + row("A2", "Zweite") + "],\"PRINT\":\"START\""));

    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, OutputKind::Print);
    // The rows are in the file, for every reader, when the print run starts.
    EXPECT_EQ(commands[0].namesSeen, (QStringList {QStringLiteral("Erste"), QStringLiteral("Zweite")}));
    const auto rows = table();
    // Two rows and no "Alt": the "CLEAR" took effect before the "ADD" that follows it.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].join(QLatin1Char('|')),
              QStringLiteral("R1|A1|Erste|Eva|LG|Lauf|1/1|5km|W40|1234|1|2|Herbstlauf|Ort|01.11.2011"));
    // The second row keeps what it does not name, from the row before it.
    EXPECT_EQ(rows[1].join(QLatin1Char('|')),
              QStringLiteral("R1|A2|Zweite|Eva|LG|Lauf|1/1|5km|W40|1234|1|2|Herbstlauf|Ort|01.11.2011"));
    // A job with a matching closing leaves nothing behind: the buffer is empty, the time-out is
    // stopped and no transaction stays open. The next datagram therefore starts a new job.
    EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
    EXPECT_FALSE(intake->TimerRxTimeout.isActive());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(core.ABSDBNames.InTransaction());
}

TEST_F(IntakeTest, JobInPiecesIsCollectedOnlyWhileThePausesStayShort)
{
    const QByteArray text = job("\"CLEAR\":\"ALL\",\"ADD\":[" + row("A1", "Neu") + "],\"PRINT\":\"START\"");
    const qsizetype third = text.size() / 3;
    // The last piece takes whatever the division by three leaves over, so the three together are
    // the whole text again.
    const QList<QByteArray> pieces = {text.left(third), text.mid(third, third), text.mid(2 * third)};

    // The long gap must come first. It expects "Alt" to be still there, and the run with the short
    // gap clears that row. The two gaps also bracket the time-out: 50 ms must keep the collected
    // text, 250 ms must drop it.
    for (int gapBeforeLast : {250, 50}) {
        SCOPED_TRACE(gapBeforeLast);
        commands.clear();
        send(pieces[0]);
        pause(50);
        send(pieces[1]);
        EXPECT_TRUE(intake->TimerRxTimeout.isActive());
        EXPECT_EQ(intake->JsonRxBuffer, pieces[0] + pieces[1]);
        pause(gapBeforeLast);
        send(pieces[2]);
        if (gapBeforeLast > 200) {
            // The first two pieces are gone by now, so the last one stands alone in the buffer and
            // is no job.
            EXPECT_TRUE(commands.empty());
            EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});
            pause(250);   // the lone last piece goes by the time-out as well
            EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(names(), QStringList {QStringLiteral("Neu")});
            EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
        }
    }
}

TEST_F(IntakeTest, ForeignIdentifiersAndMismatchedClosingsDoNothing)
{
    const QByteArray ops = "\"CLEAR\":\"ALL\",\"PRINT\":\"START\"";
    struct Case
    {
        QByteArray text;
        // False where the text is complete, with a filled identifier and closing, and is dropped
        // without being carried out. True where the identifier or the closing is empty or no
        // string: the text then counts as unfinished and stays in the buffer.
        bool bufferKept;
    };
    const Case cases[] = {
        {job(ops, "lbb1A62693C"), false},
        {job(ops, "XBB1A62693C"), false},
        {job(ops, "1A62693C"), false},
        {job(ops, "LBB1A62693C", QByteArray("LBB1A62693D")), false},
        {job(ops, "LBB1A62693C", QByteArray("")), true},
        {job(ops, ""), true},
        {"{\"JIDS\":3,\"DBNAMES\":{\"CLEAR\":\"ALL\"},\"SDIJ\":3}", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.constData());
        // Calls the time-out's handler directly, so that text kept from the case before does not
        // stand in front of this one and no real pause is needed.
        intake->TimerRxTimeoutTimer();
        send(c.text);
        EXPECT_TRUE(commands.empty());
        EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});
        EXPECT_EQ(intake->JsonRxBuffer.isEmpty(), !c.bufferKept);
    }
    // A text held after an empty "SDIJ" still blocks what follows until the time-out.
    send(job(ops));
    // The loop empties the buffer only at the start of a pass, so the text of the last case is
    // still held here and this valid job lands behind it.
    EXPECT_TRUE(commands.empty());
    pause(250);
    send(job(ops));
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IntakeTest, OperationsRunInDocumentOrderWithRepeatedMembers)
{
    // The repeated members matter: a parser that keeps one value per key would lose the first
    // "ADD" and the first "PRINT". An empty value still starts the web export, the unknown member
    // is skipped, and an "ADD" that is no array adds nothing.
    send(job("\"PRINT\":\"START\",\"ADD\":[" + row("A1", "Eins") + "],\"WEB\":\"\",\"UNBEKANNT\":\"x\",\"ADD\":["
             + row("A2", "Zwei") + "],\"PRINT\":\"START\",\"ADD\":\"kein Feld\""));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, OutputKind::Print);
    EXPECT_EQ(commands[0].namesSeen, QStringList {QStringLiteral("Alt")});
    EXPECT_EQ(commands[1].kind, OutputKind::WebExport);
    EXPECT_EQ(commands[1].namesSeen, (QStringList {QStringLiteral("Alt"), QStringLiteral("Eins")}));
    EXPECT_EQ(commands[2].kind, OutputKind::Print);
    EXPECT_EQ(commands[2].namesSeen,
              (QStringList {QStringLiteral("Alt"), QStringLiteral("Eins"), QStringLiteral("Zwei")}));
    // "Alt", "Eins" and "Zwei"; the last "ADD" with its plain string left no row.
    EXPECT_EQ(table().size(), 3u);
}

TEST_F(IntakeTest, RowValuesFollowTheRowRules)
{
    // The text passes through two layers of escapes. In the C++ source, O\\\"Brien is O\"Brien in
    // the JSON and O"Brien as the value; the four backslashes before "Süd" become two in the JSON
    // and one in the value. The row rules apply to that last form.
    send(job("\"CLEAR\":\"ALL\",\"ADD\":["
             "{\"AID\":\"A1\",\"NNAME\":\"O\\\"Brien\",\"TEAM\":\"LG "
             "\\\\Süd\\\\\",\"WB\":\"Lauf\",\"PL\":\"1\",\"AK\":\"W40\"},"
             "{\"AID\":\"A2\",\"NNAME\":\"Zahl\",\"PL\":3,\"AK\":null,\"ORT\":\"\"},"
             "\"kein Objekt\","
             "{\"AID\":\"A4\",\"NNAME\":\"M\xFCller\",\"FNAME\":\"J\xC3\xBCrgen\",\"TEAM\":\"M\\u00fchlbach\"}],"
             "\"ADD\":[{\"AID\":\"B1\",\"NNAME\":\"Neu\",\"RACE\":\"x\\u0000y\"}]"));
    const auto rows = table();
    // Four elements of the first "ADD", the one that is no object included, and one of the second.
    ASSERT_EQ(rows.size(), 5u);
    // Finds the value by its column name, so the checks below do not depend on positions. The name
    // must match an entry of Columns exactly, or the index is -1.
    auto col = [&](int r, const char *name) {
        const int index = Columns.split(QStringLiteral(", ")).indexOf(QString::fromLatin1(name));
        return rows[size_t(r)][index];
    };
    // A double quote becomes a single one, backslashes are dropped.
    EXPECT_EQ(col(0, "Name"), QStringLiteral("O'Brien"));
    EXPECT_EQ(col(0, "Verein"), QStringLiteral("LG Süd"));
    // A number, null or missing key keeps the row before's value; an empty string is a value.
    EXPECT_EQ(col(1, "Platz"), QStringLiteral("1"));
    EXPECT_EQ(col(1, "AK"), QStringLiteral("W40"));
    EXPECT_EQ(col(1, "Wettkampf"), QStringLiteral("Lauf"));
    // Qt treats a null and an empty QString as equal, so this check cannot tell an empty text from
    // NULL in the file. The count of NULL values at the end of the test does that.
    EXPECT_EQ(col(1, "Ort"), QString());
    EXPECT_EQ(col(1, "Verein"), QStringLiteral("LG Süd"));
    // An element that is no object adds a row of the values so far.
    EXPECT_EQ(col(2, "AthleteID"), QStringLiteral("A2"));
    EXPECT_EQ(col(2, "Name"), QStringLiteral("Zahl"));
    // Byte 252 is no UTF-8: that value is empty; UTF-8 and \u escapes arrive intact.
    EXPECT_EQ(col(3, "Name"), QString());
    EXPECT_EQ(col(3, "Vorname"), QStringLiteral("Jürgen"));
    EXPECT_EQ(col(3, "Verein"), QStringLiteral("Mühlbach"));
    // A second "ADD" starts from empty values; NUL characters are dropped.
    EXPECT_EQ(rows[4].join(QLatin1Char('|')), QStringLiteral("|B1|Neu|||xy|||||||||"));
    // The empty values must be stored as empty texts, not as NULL.
    EXPECT_EQ(
        lbtest::querySqlite(resultsPath, QStringLiteral("SELECT COUNT(*) FROM RaceRecords WHERE Ort IS NULL"))[0][0],
        QStringLiteral("0"));
}

TEST_F(IntakeTest, GarbageInFrontSpoilsTheJobUntilTheTimeOut)
{
    const QByteArray text = job("\"CLEAR\":\"ALL\",\"PRINT\":\"START\"");
    // Text that is no JSON is not thrown away on arrival. It stays in the buffer, the good job is
    // appended to it, and the two together are no job until the time-out clears them.
    send("das ist kein JSON");
    send(text);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(intake->JsonRxBuffer, "das ist kein JSON" + text);
    pause(250);
    EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
    // A byte order mark in front and extra text behind the closing brace do not stop a job, unlike
    // the words in front above.
    send("\xEF\xBB\xBF" + text + "Nachsatz");
    EXPECT_EQ(commands.size(), 1u);
}

TEST_F(IntakeTest, JobWithoutClosingRunsOnce)
{
    // The text is complete JSON but has no "SDIJ". The job runs at once, yet the text stays in the
    // buffer with the time-out running, as if the closing could still come.
    const QByteArray text =
        "{\"JIDS\":\"LBB1A62693C\",\"DBNAMES\":{\"ADD\":[" + row("A1", "Einmal") + "],\"PRINT\":\"\"}}";
    send(text);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(intake->JsonRxBuffer, text);
    EXPECT_TRUE(intake->TimerRxTimeout.isActive());
    pause(50);
    // The same text again, and then a small object, only join the text already held. Neither may
    // start the job a second time, or "Einmal" would appear twice.
    send(text);
    pause(50);
    send("{}");
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(names(), (QStringList {QStringLiteral("Alt"), QStringLiteral("Einmal")}));
    pause(250);
    send(text);   // after the time-out it is a new job
    EXPECT_EQ(commands.size(), 2u);
}

TEST_F(IntakeTest, UnusableTemplateShowsOneBoxPerDatagramAndTouchesNothing)
{
    lbtest::runSqlite(templatePath, QStringLiteral("DELETE FROM Template;"));
    // Even the start of a job gets its box, because the databases are checked when the first text
    // arrives. The refused text is not collected, so each of the three datagrams, the empty one
    // included, meets an empty buffer and is checked anew.
    send("{\"JIDS\":");
    EXPECT_EQ(messages.count(), 1);
    send("");
    send(job("\"CLEAR\":\"ALL\",\"PRINT\":\"START\""));
    ASSERT_EQ(messages.count(), 3);
    for (const lb::UserMessage &m : messages.messages()) {
        EXPECT_EQ(m.text, noTemplateRow());
        EXPECT_EQ(m.title, lb::programName());
        EXPECT_EQ(m.icon, lb::MessageIcon::Error);
    }
    EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
    EXPECT_FALSE(intake->TimerRxTimeout.isActive());
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});
}

TEST_F(IntakeTest, DatagramsWhileTheBoxStandsAreSummedUpInOneBoxAfterIt)
{
    lbtest::runSqlite(templatePath, QStringLiteral("DELETE FROM Template;"));
    // depth counts the boxes open at this moment and deepest keeps the highest value. It would
    // reach 2 if a box opened while another one still stood.
    int depth = 0, deepest = 0;
    messages.onMessage = [&](const lb::UserMessage &) {
        deepest = qMax(deepest, ++depth);
        // Only the first box sends more datagrams; if the second did so too, each box would bring
        // on another.
        if (messages.count() == 1) {
            // The box's own event loop runs while three more datagrams arrive.
            send(job("\"CLEAR\":\"ALL\""));
            send("{\"JIDS\":");
            send("{}");
            pause(300);
        }
        --depth;
    };
    send(job("\"CLEAR\":\"ALL\",\"PRINT\":\"START\""));
    ASSERT_TRUE(waitFor([&] { return messages.count() == 2; }));
    pause(50);
    // Three datagrams came while the first box stood. The second box shows the text of one and
    // counts the other two: 1 + 2 = 3.
    EXPECT_EQ(messages.texts(),
              (QStringList {noTemplateRow(), noTemplateRow() + QStringLiteral("\n\n... und 2 weitere Meldungen")}));
    EXPECT_EQ(deepest, 1);   // one after the other, never a box inside a box
    EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});

    // Once the boxes are closed, the next datagram gets a box of its own again.
    messages.clear();
    send("{}");
    EXPECT_EQ(messages.texts(), QStringList {noTemplateRow()});
}

TEST_F(IntakeTest, FloodOfLongDatagramsNeverNestsBoxesAndTheNextJobRuns)
{
    // Each box stands for a while, running its own event loop, as a real one does.
    int depth = 0, deepest = 0;
    messages.onMessage = [&](const lb::UserMessage &) {
        deepest = qMax(deepest, ++depth);
        pause(15);
        --depth;
    };
    // The ticks show that the event loop keeps turning during the flood; a blocked loop would
    // leave the count near zero.
    int ticks = 0;
    QTimer alive;
    QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
    alive.start(5);

    // 2,000 datagrams beyond the packet limit from another machine's address and from the
    // configured peer, in small bursts that the socket buffer holds.
    const QByteArray tooLong(9000, 'x');
    constexpr int Count = 2000, Burst = 10;
    for (int sent = 0; sent < Count; sent += Burst) {
        for (int i = 0; i < Burst; ++i) {
            lbtest::sendDatagramFrom("127.0.0.1", intake->UDPJson.BoundPort(), tooLong);
            lbtest::sendDatagramFrom("127.0.0.2", intake->UDPJson.BoundPort(), tooLong);
        }
        // Waiting for the foreign count after each burst lets the socket be read empty before more
        // is sent. Since the count must match exactly, a lost foreign datagram fails here, and the
        // message names the burst.
        ASSERT_TRUE(waitFor([&] { return intake->ForeignDatagrams() == sent + Burst; })) << sent;
    }
    pause(100);
    alive.stop();

    EXPECT_EQ(deepest, 1);
    EXPECT_GT(ticks, 10);
    // Only the configured peer's datagrams are reported, every one of them, in far fewer boxes.
    int reported = 0;
    // Ends at "Meldung" without the plural ending, so it matches both one further message and
    // several.
    const QRegularExpression more(QStringLiteral("\\.\\.\\. und (\\d+) weitere Meldung"));
    for (const lb::UserMessage &m : messages.messages()) {
        EXPECT_EQ(m.title, QStringLiteral("UDPVela"));
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Error:\nUDPOnReceive: Message too long")))
            << m.text.toStdString();
        const QRegularExpressionMatch match = more.match(m.text);
        // Each box stands for one datagram plus the number it names: "... und 2 weitere Meldungen"
        // counts as 3, a box without that line as 1. The sum must come to all 2,000 datagrams of
        // the configured peer.
        reported += 1 + (match.hasMatch() ? match.captured(1).toInt() : 0);
    }
    EXPECT_EQ(reported, Count);
    EXPECT_LT(messages.count(), Count / 4);
    // Datagrams over the limit are reported as errors and do not reach the receive handler, so
    // they leave no text in front of the next job.
    EXPECT_EQ(received, 0);

    // The next job of the configured peer is carried out.
    messages.onMessage = nullptr;
    messages.clear();
    send(job("\"CLEAR\":\"ALL\",\"ADD\":[" + row("A1", "Danach") + "],\"PRINT\":\"START\""));
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(names(), QStringList {QStringLiteral("Danach")});
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IntakeTest, AJobNestedBeyondTheLimitIsSaidOnceAndChangesNothing)
{
    // Two objects and 300 arrays make 302 levels, over the limit of 256. The text comes in two
    // datagrams, and still only one message may appear.
    const QByteArray deep = "{\"JIDS\":\"LBB1\",\"DBNAMES\":{\"CLEAR\":" + QByteArray(300, '[');
    send(deep);
    send(QByteArray(300, ']') + "},\"SDIJ\":\"LBB1\"}");
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.texts()[0],
              QStringLiteral("Der Auftrag der Zeitmessung ist mehr als 256 Ebenen tief verschachtelt und wird nicht "
                             "ausgeführt."));
    EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});
}

TEST_F(IntakeTest, DatabasesAreCheckedAgainBeforeACollectedJobRuns)
{
    const QByteArray text = job("\"CLEAR\":\"ALL\",\"PRINT\":\"START\"");
    // This first piece is checked while the template is still usable, so its text is accepted into
    // the buffer.
    send(text.left(10));
    lbtest::runSqlite(templatePath, QStringLiteral("DELETE FROM Template;"));
    send(text.mid(10, 10));   // only adds text
    EXPECT_EQ(messages.count(), 0);
    send(text.mid(20));   // would complete the job
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, noTemplateRow());
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});
    // The two accepted pieces of 10 bytes each remain; the third, which met the failed check, was
    // not added.
    EXPECT_EQ(intake->JsonRxBuffer, text.left(20));   // the refused datagram left it as it was
}

TEST_F(IntakeTest, MissingResultsFileIsReportedAndUsedOnceItIsThere)
{
    const QString configured = resultsPath;
    // The intake asks for the path through the function given in SetUp, so from here on it looks
    // for a file that does not exist.
    resultsPath = dir.filePath(QStringLiteral("Später.abs"));
    send(job("\"CLEAR\":\"ALL\""));
    send(job("\"CLEAR\":\"ALL\""));
    ASSERT_EQ(messages.count(), 2);
    EXPECT_FALSE(messages.messages()[0].text.startsWith(NotUsable));   // the engine's own text
    EXPECT_EQ(messages.messages()[1].text,
              NotUsable + u'\n' + QDir::toNativeSeparators(resultsPath) + QStringLiteral(": Die Datei gibt es nicht"));
    // SQLite can create a missing file when it opens one. A wrong path must not leave an empty
    // results file behind.
    EXPECT_FALSE(QFile::exists(resultsPath));

    // The file appears under the same name, still without the two optional columns.
    ASSERT_TRUE(QFile::copy(configured, resultsPath));
    send(job("\"ADD\":[" + row("A1", "Spät", ",\"WBTITLE\":\"1/1\",\"DISTANCE\":\"0km\"") + "]"));
    EXPECT_EQ(messages.count(), 2);
    EXPECT_EQ(names(), (QStringList {QStringLiteral("Alt"), QStringLiteral("Spät")}));
    // table() names WbTitel and Strecke in its SELECT, so this query works only once the job has
    // added the two columns to the file.
    EXPECT_EQ(table()[1][6], QStringLiteral("1/1"));
}

TEST_F(IntakeTest, DatagramFromAnotherAddressIsIgnored)
{
    send("{\"JIDS\":\"LBB1A62693C\",");
    sendFrom("127.0.0.2", job("\"CLEAR\":\"ALL\",\"PRINT\":\"START\""));
    // Both datagrams were handed to the handler. The foreign one is dropped there by its sender,
    // so it neither joins the text already collected nor clears it.
    EXPECT_EQ(received, 2);
    EXPECT_EQ(intake->JsonRxBuffer, QByteArray("{\"JIDS\":\"LBB1A62693C\","));
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(names(), QStringList {QStringLiteral("Alt")});

    // Nor does a stranger who finds the port of the sending endpoint open its boxes.
    const int foreign = intake->ForeignDatagrams();
    lbtest::sendDatagramFrom("127.0.0.2", intake->UDPJsonTx.BoundPort(), "x");
    lbtest::sendDatagramFrom("127.0.0.2", intake->UDPJsonTx.BoundPort(), QByteArray(9000, 'x'));
    ASSERT_TRUE(waitFor([&] { return intake->ForeignDatagrams() == foreign + 2; }));
    pause(50);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();

    // The configured peer may also be named by its address.
    intake->TimerRxTimeoutTimer();
    intake->UDPJson.TxIPAddr = QStringLiteral("127.0.0.2");
    sendFrom("127.0.0.2", job("\"CLEAR\":\"ALL\""));
    EXPECT_TRUE(names().isEmpty());
}

TEST_F(IntakeTest, EngineErrorEndsTheJobKeepingTheRowsBefore)
{
    // The trigger is stored in the results file itself, so it acts on the intake's own inserts.
    // RAISE(ABORT) fails the insert of "Boom" with the given text.
    lbtest::runSqlite(resultsPath,
                      QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON RaceRecords WHEN NEW.Name = 'Boom' "
                                     "BEGIN SELECT RAISE(ABORT, 'Zeile abgelehnt'); END;"));
    send(job("\"CLEAR\":\"ALL\",\"ADD\":[" + row("A1", "Gut") + "," + row("A2", "Boom") + "," + row("A3", "Danach")
             + "],\"PRINT\":\"START\""));
    EXPECT_TRUE(commands.empty());
    // The "CLEAR" and the row before the error stay in the file; "Danach" and the "PRINT" behind
    // the error are not carried out.
    EXPECT_EQ(names(), QStringList {QStringLiteral("Gut")});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.messages()[0].text.contains(QStringLiteral("Zeile abgelehnt")))
        << messages.messages()[0].text.toStdString();
    EXPECT_TRUE(intake->JsonRxBuffer.isEmpty());
    EXPECT_FALSE(core.ABSDBNames.InTransaction());

    // The next job runs normally.
    send(job("\"ADD\":[" + row("A4", "Weiter") + "],\"PRINT\":\"START\""));
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(names(), (QStringList {QStringLiteral("Gut"), QStringLiteral("Weiter")}));
}

TEST_F(IntakeTest, DatagramsDuringAPrintRunAreHandledAfterIt)
{
    const QByteArray second = job("\"ADD\":[" + row("A2", "Danach") + "],\"PRINT\":\"START\"");
    const qsizetype half = second.size() / 2;
    // The second job prints as well; without this flag its command would send the two pieces
    // again.
    bool first = true;
    QStringList seenAtEnd;
    onCommand = [&](OutputKind) {
        if (!first)
            return;
        first = false;
        // Like a modal preview: the event loop runs while the second job arrives in two
        // pieces, with a pause longer than the time-out before the preview closes.
        send(second.left(half));
        pause(50);
        send(second.mid(half));
        pause(400);
        // The second job is complete by now, but its row must not appear while the command is
        // still open.
        seenAtEnd = names();
    };
    send(job("\"CLEAR\":\"ALL\",\"ADD\":[" + row("A1", "Zuerst") + "],\"PRINT\":\"START\""));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(seenAtEnd, QStringList {QStringLiteral("Zuerst")});

    // The waiting job runs only after the first command has returned and the event loop turns
    // again. Both pieces outlived the 400 ms, so the time-out does not drop text that waits behind
    // a command.
    ASSERT_TRUE(waitFor([&] { return commands.size() == 2; }));
    EXPECT_EQ(names(), (QStringList {QStringLiteral("Zuerst"), QStringLiteral("Danach")}));
    EXPECT_EQ(commands[1].namesSeen, names());

    // A job that had begun before a user's print run continues after it.
    commands.clear();
    const QByteArray third = job("\"ADD\":[" + row("A3", "Dritte") + "]");
    send(third.left(10));
    // Nothing else is running, so the gate carries this out at once and stands for a print run
    // started by the user. The first 10 bytes already collected must survive the long pause inside
    // it.
    gate.RunOrDefer([&] {
        send(third.mid(10));
        pause(400);
    });
    EXPECT_EQ(names().size(), 2);
    ASSERT_TRUE(waitFor([&] { return names().size() == 3; }));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(IntakeTest, SendJSonMessageCutsPiecesOf8091Bytes)
{
    UdpEndpoint listener;
    // The listener takes a free port as in SetUp and must be active before its port can be read
    // for TxPort.
    listener.RxPort = 0;
    std::vector<int> sizes;
    listener.SetOnReceive([&](const QString &, quint16, const DatagramBuffer &, int size) { sizes.push_back(size); });
    listener.SetActive(true);
    intake->UDPJsonTx.TxPort = listener.BoundPort();

    QElapsedTimer clock;
    clock.start();
    intake->SendJSonMessage(QString(20000, QLatin1Char('x')));
    // Three pieces with 50 ms after each make 150 ms; the limit is a little lower to allow for
    // coarse timers.
    EXPECT_GE(clock.elapsed(), 140);   // a pause after each piece
    waitFor([&] { return sizes.size() >= 3; });
    // 2 * 8091 = 16182, which leaves 3818 of the 20,000 bytes for the last piece.
    EXPECT_EQ(sizes, (std::vector<int> {8091, 8091, 3818}));
    EXPECT_EQ(intake->Delay.Interval(), 50u);

    sizes.clear();
    intake->SendJSonMessage(QString());
    intake->SendJSonMessage(QStringLiteral("ü"));
    waitFor([&] { return !sizes.empty(); }, 200);
    // The empty text sends no datagram at all, and "ü" goes out as its two UTF-8 bytes: the pieces
    // are measured in bytes, not in characters.
    EXPECT_EQ(sizes, std::vector<int> {2});
}

}   // namespace
