#include "net/JobIntake.h"

#include "certificate/CommandData.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "store/ResultsStore.h"
#include "store/UnattendedNotes.h"

#include <QPointer>
#include <cstring>

namespace {

// Row keys in the column order of the INSERT.
const std::array<QString, RaceRecords::InsertColumnCount> RowKeys = {
    QStringLiteral("RID"),  QStringLiteral("AID"),   QStringLiteral("NNAME"),   QStringLiteral("FNAME"),
    QStringLiteral("TEAM"), QStringLiteral("RACE"),  QStringLiteral("WBTITLE"), QStringLiteral("DISTANCE"),
    QStringLiteral("AK"),   QStringLiteral("VALUE"), QStringLiteral("PL"),      QStringLiteral("AKPL"),
    QStringLiteral("WB"),   QStringLiteral("ORT"),   QStringLiteral("DATE")};

}   // namespace

JobIntake::JobIntake(DataCore &core, CommandGate &gate, std::function<QString()> templatePath,
                     std::function<QString()> resultsPath, std::function<void(OutputKind)> runCommand, QObject *parent)
    : QObject(parent), m_core(core), m_gate(gate), m_templatePath(std::move(templatePath)),
      m_resultsPath(std::move(resultsPath)), m_runCommand(std::move(runCommand)),
      m_data(core, CommandData::Purpose::Intake)
{
    UDPJson.RxPort = 44001;
    UDPJson.TxPort = 44002;
    UDPJson.TxIPAddr = QStringLiteral("localhost");
    UDPJson.SetOnReceive([this](const QString &host, quint16 port, const DatagramBuffer &buffer, int size) {
        UDPJsonReceive(host, port, buffer, size);
    });
    UDPJson.SetOnRefused(
        [this](const QString &host, quint16, int errorNo, const QString &msg) { refused(host, errorNo, msg); });

    UDPJsonTx.RxPort = 0;
    UDPJsonTx.TxPort = 44001;
    UDPJsonTx.TxIPAddr = QStringLiteral("localhost");
    // The sending endpoint listens on all interfaces too: a stranger who finds its port must
    // not open its built-in boxes either.
    UDPJsonTx.SetSenderCheck([this](const QString &host) {
        if (isConfiguredPeer(host))
            return true;
        ++m_foreignDatagrams;
        return false;
    });

    TimerRxTimeout.setInterval(200);
    connect(&TimerRxTimeout, &QTimer::timeout, this, &JobIntake::TimerRxTimeoutTimer);

    Delay.SetInterval(1000);
    m_clock.start();
}

JobIntake::~JobIntake() = default;

void JobIntake::SetDisplay(const lb::MessageDisplay &display)
{
    m_reports.SetDisplay(display);
    UDPJson.SetDisplay(display);
    UDPJsonTx.SetDisplay(display);
}

void JobIntake::DataModuleCreate()
{
    emptyBuffer();
    // Each endpoint reports its own failure; the program then runs without it.
    try {
        UDPJson.SetActive(true);
    } catch (...) {}
    try {
        UDPJsonTx.SetActive(true);
    } catch (...) {}
}

void JobIntake::DataModuleDestroy()
{
    for (UdpEndpoint *endpoint : {&UDPJson, &UDPJsonTx}) {
        try {
            if (endpoint->Active())
                endpoint->SetActive(false);
        } catch (...) {}
    }
}

void JobIntake::TimerRxTimeoutTimer()
{
    // Datagrams still waiting behind a command may continue the collected text.
    if (m_waiting > 0)
        return;
    emptyBuffer();
}

bool JobIntake::isConfiguredPeer(const QString &host)
{
    if (!m_peerResolved || m_peerName != UDPJson.TxIPAddr) {
        m_peerName = UDPJson.TxIPAddr;
        m_peerAddress = ResolveIPv4Host(m_peerName);
        m_peerResolved = true;
    }
    return !m_peerAddress.isEmpty() && host == m_peerAddress;
}

void JobIntake::refused(const QString &host, int errorNo, const QString &msg)
{
    // Anyone on the network can send a long datagram: only the configured peer's is worth a box.
    if (!isConfiguredPeer(host)) {
        ++m_foreignDatagrams;
        return;
    }
    UDPJson.ReportError(errorNo, msg);
}

void JobIntake::report(const QString &text, bool followsBox)
{
    // A station with no one at the keyboard: a note where the windows show notes.
    const lb::UnattendedScope unattended;
    m_reports.Report(lb::standardErrorMessage(text), followsBox);
}

void JobIntake::UDPJsonReceive(const QString &host, quint16 port, const DatagramBuffer &buffer, int size)
{
    Q_UNUSED(port);
    if (!isConfiguredPeer(host)) {
        ++m_foreignDatagrams;
        return;
    }

    // The datagram is copied: it may wait behind a running print run or web export, and the
    // endpoint reuses its buffer for the next one.
    const QByteArray bytes(buffer.data(), qBound(0, size, int(buffer.size())));
    const qint64 arrival = m_clock.elapsed();
    const bool waits = m_gate.WouldDefer();
    // A datagram that comes in while the intake's box stands waits behind it (the gate is
    // busy); a report it causes belongs to that box's burst.
    const bool followsBox = m_reports.Showing();
    if (waits)
        ++m_waiting;
    QPointer<JobIntake> self(this);
    m_gate.RunOrDefer([self, bytes, arrival, waits, followsBox] {
        if (!self)
            return;
        if (waits)
            --self->m_waiting;
        self->handleDatagram(bytes, arrival, waits, followsBox);
    });
}

void JobIntake::handleDatagram(const QByteArray &bytes, qint64 arrival, bool waited, bool followsBox)
{
    // Nothing may leave this handler: it runs from the socket notification.
    try {
        // A datagram that waited behind a command: had it been handled on arrival, the
        // time-out would have emptied the buffer after a long enough pause of the sender.
        if (waited && !JsonRxBuffer.isEmpty() && m_lastArrival >= 0
            && arrival - m_lastArrival > TimerRxTimeout.interval())
            emptyBuffer();

        // The databases are checked for a datagram that begins a job text and for the one
        // that completes it, right before the job runs. The pieces in between only add text:
        // checking the results table for each of them would cost time in proportion to the
        // table, so that a long job could outrun the socket's buffer and lose datagrams.
        if (JsonRxBuffer.isEmpty() || completesFirstValue(bytes)) {
            if (!openDatabases()) {
                report(CommandData::NotOpenedText + u'\n' + m_data.Reason(), followsBox);
                return;
            }
        }
        if (bytes.isEmpty())
            return;
        m_lastArrival = arrival;

        TimerRxTimeout.stop();
        TimerRxTimeout.start();
        JsonRxBuffer.append(bytes);

        const std::shared_ptr<const JsonDocument> document = collectedDocument();
        if (!document)
            return;
        const std::optional<QString> jids = document->StringMember(JsonDocument::Root, u"JIDS");
        if (!jids || jids->isEmpty())
            return;

        const std::optional<QString> sdij = document->StringMember(JsonDocument::Root, u"SDIJ");
        if (sdij) {
            if (*sdij == *jids) {
                emptyBuffer();
                TimerRxTimeout.stop();
            } else {
                if (!sdij->isEmpty())
                    emptyBuffer();
                return;
            }
        } else {
            // Without a closing "SDIJ" the text stays until the time-out; later datagrams
            // read behind it must not carry out the same job again.
            if (m_jobCarriedOut)
                return;
            m_jobCarriedOut = true;
        }

        if (!jids->startsWith(QLatin1String("LBB")))
            return;
        runJob(*document);
    } catch (const ELorbeerblatt &error) {
        report(error.message(), followsBox);   // the standard error display's box
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()), followsBox);
    }
}

bool JobIntake::completesFirstValue(const QByteArray &bytes)
{
    syncScanner();
    if (m_scanner.Current() != JsonCompletionScanner::State::Waiting || bytes.isEmpty())
        return false;
    // Scan the datagram on a copy of the scanner, behind the text collected so far.
    JsonCompletionScanner trial = m_scanner;
    JsonRxBuffer.append(bytes);
    const bool completes = trial.Feed(JsonRxBuffer) == JsonCompletionScanner::State::Complete;
    JsonRxBuffer.chop(bytes.size());
    return completes;
}

bool JobIntake::openDatabases()
{
    return m_data.Open(m_templatePath ? m_templatePath() : QString(), m_resultsPath ? m_resultsPath() : QString());
}

std::shared_ptr<const JsonDocument> JobIntake::collectedDocument()
{
    syncScanner();
    if (m_scanner.Current() != JsonCompletionScanner::State::Complete) {
        // Said once for the text: it can never become a job.
        if (m_scanner.TooDeep() && !m_tooDeepReported) {
            m_tooDeepReported = true;
            report(
                QStringLiteral("Der Auftrag der Zeitmessung ist mehr als %1 Ebenen tief verschachtelt und wird nicht "
                               "ausgeführt.")
                    .arg(JsonDocument::MaxDepth),
                false);
        }
        return nullptr;
    }
    if (!m_documentRead) {
        m_documentRead = true;
        auto document = std::make_shared<JsonDocument>();
        if (document->Read(JsonRxBuffer.constData(), m_scanner.End()))
            m_document = std::move(document);
    }
    return m_document;
}

void JobIntake::syncScanner()
{
    // JsonRxBuffer is public; should anyone have shortened it, follow it from its start again.
    if (JsonRxBuffer.size() < m_scannedSize) {
        m_scanner.Reset();
        m_documentRead = false;
        m_document.reset();
        m_jobCarriedOut = false;
        m_tooDeepReported = false;
    }
    m_scanner.Feed(JsonRxBuffer);
    m_scannedSize = JsonRxBuffer.size();
}

void JobIntake::emptyBuffer()
{
    JsonRxBuffer.clear();
    m_scanner.Reset();
    m_scannedSize = 0;
    m_documentRead = false;
    m_document.reset();
    m_jobCarriedOut = false;
    m_tooDeepReported = false;
}

void JobIntake::runJob(const JsonDocument &document)
{
    const int operations = document.Member(JsonDocument::Root, u"DBNAMES");
    if (operations < 0 || document.At(operations).kind != JsonDocument::Kind::Object)
        return;

    // The job's rows are written in transactions: each is committed before a print run or
    // web export reads the file, at the end of the job, and when an error ends it.
    ABSDatabase &results = m_core.ABSDBNames;
    const auto begin = [&results] {
        if (!results.InTransaction())
            results.StartTransaction();
    };
    const auto commit = [&results] {
        if (results.InTransaction())
            results.Commit();
    };

    try {
        for (int op = document.At(operations).firstChild; op >= 0; op = document.At(op).nextSibling) {
            const JsonDocument::Node &node = document.At(op);
            if (node.name == u"CLEAR") {
                begin();
                SqlRunner::RunSql(m_core.ABSQNames, SqlRunner::ModeExecute, RaceRecords::DeleteAll);
            } else if (node.name == u"ADD") {
                if (node.kind == JsonDocument::Kind::Array) {
                    begin();
                    addRows(document, op);
                }
            } else if (node.name == u"PRINT" || node.name == u"WEB") {
                commit();
                // What the run has to say (no rows, a file it cannot write) must not stop the
                // next job behind a box.
                const lb::UnattendedScope unattended;
                if (m_runCommand)
                    m_runCommand(node.name == u"PRINT" ? OutputKind::Print : OutputKind::WebExport);
            }
        }
        commit();
    } catch (...) {
        // Rows written before the error stay.
        try {
            commit();
        } catch (...) {
            try {
                results.Rollback();
            } catch (...) {}
        }
        throw;
    }
}

void JobIntake::addRows(const JsonDocument &document, int array)
{
    RaceRecords::RowValues values;   // a key an element lacks keeps the previous element's value
    RaceRecords::RowValues cleaned;
    for (int element = document.At(array).firstChild; element >= 0; element = document.At(element).nextSibling) {
        if (document.At(element).kind == JsonDocument::Kind::Object) {
            for (size_t k = 0; k < RowKeys.size(); ++k) {
                if (std::optional<QString> value = document.StringMember(element, RowKeys[k]))
                    values[k] = std::move(*value);
            }
        }
        for (size_t k = 0; k < values.size(); ++k)
            cleaned[k] = SqlRunner::StripForSql(values[k]);
        SqlRunner::RunSql(m_core.ABSQNames, SqlRunner::ModeExecute, RaceRecords::InsertStatement(cleaned));
    }
}

void JobIntake::SendJSonMessage(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    DatagramBuffer piece;
    for (qsizetype offset = 0; offset < bytes.size(); offset += PieceSize) {
        const int length = int(qMin<qsizetype>(PieceSize, bytes.size() - offset));
        std::memcpy(piece.data(), bytes.constData() + offset, size_t(length));
        UDPJsonTx.SendData(piece.data(), length);
        Delay.WaitMs(50);
    }
}
