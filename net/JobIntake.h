#pragma once
// The job intake: collects JSON job texts from UDP datagrams of the timing software and
// carries out their operations on the results file (clear, add rows, print, web export).
// Datagrams of other senders are dropped and counted; the intake's own boxes (databases not
// usable, a job's error) never stand inside one another. What it has to say goes, with the
// built-in boxes of its endpoints, to the display the owner sets.

#include "certificate/CommandData.h"
#include "certificate/OutputKind.h"
#include "net/JsonReader.h"
#include "net/Sleeper.h"
#include "net/UdpEndpoint.h"
#include "store/MessageCoalescer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

class DataCore;
class CommandGate;

class JobIntake : public QObject
{
    Q_OBJECT
public:
    JobIntake(DataCore &core, CommandGate &gate, std::function<QString()> templatePath,
              std::function<QString()> resultsPath, std::function<void(OutputKind)> runCommand,
              QObject *parent = nullptr);
    ~JobIntake() override;

    UdpEndpoint UDPJson;     // RxPort 44001, TxPort 44002, "localhost", OnReceive = UDPJsonReceive
    UdpEndpoint UDPJsonTx;   // RxPort 0, TxPort 44001, "localhost", built-in handlers for the peer
    QTimer TimerRxTimeout;   // 200 ms
    Sleeper Delay;           // Interval 1000
    QByteArray JsonRxBuffer;

    // Shows the intake's reports and those of its endpoints (the windows: a box, or a note
    // in the status bar while a job runs). Without a display they are not shown.
    void SetDisplay(const lb::MessageDisplay &display);

    void DataModuleCreate();
    void DataModuleDestroy();
    void UDPJsonReceive(const QString &host, quint16 port, const DatagramBuffer &buffer, int size);
    void TimerRxTimeoutTimer();
    void SendJSonMessage(const QString &text);

    // The configured results file (the one the jobs write).
    QString ResultsPath() const { return m_resultsPath ? m_resultsPath() : QString(); }

    // Datagrams from senders other than the configured peer, dropped unread since start-up
    // (also those refused by the endpoint for their length, and those sent to UDPJsonTx).
    int ForeignDatagrams() const { return m_foreignDatagrams; }

    // Datagram pieces cut by SendJSonMessage.
    static constexpr int PieceSize = 8091;

private:
    void handleDatagram(const QByteArray &bytes, qint64 arrival, bool waited, bool followsBox);
    void refused(const QString &host, int errorNo, const QString &msg);
    void report(const QString &text, bool followsBox);
    bool openDatabases();
    bool completesFirstValue(const QByteArray &bytes);
    void syncScanner();
    std::shared_ptr<const JsonDocument> collectedDocument();
    void emptyBuffer();
    void runJob(const JsonDocument &document);
    void addRows(const JsonDocument &document, int array);
    bool isConfiguredPeer(const QString &host);

    DataCore &m_core;
    CommandGate &m_gate;
    std::function<QString()> m_templatePath;
    std::function<QString()> m_resultsPath;
    std::function<void(OutputKind)> m_runCommand;

    // What has been read of JsonRxBuffer so far: each datagram scans only its own bytes,
    // and the document is read once, when the first value of the text is complete.
    JsonCompletionScanner m_scanner;
    qsizetype m_scannedSize = 0;
    bool m_documentRead = false;
    std::shared_ptr<const JsonDocument> m_document;
    bool m_jobCarriedOut = false;   // a job without "SDIJ" already ran from this text
    bool m_tooDeepReported = false;

    // Datagrams that wait behind a running command, and when the last counted one arrived,
    // so that the time-out measures the sender's pauses, not the command's duration.
    int m_waiting = 0;
    QElapsedTimer m_clock;
    qint64 m_lastArrival = -1;

    CommandData m_data;   // opens template and results for each job
    QString m_peerName;   // TxIPAddr last resolved, and what it gave
    QString m_peerAddress;
    bool m_peerResolved = false;

    int m_foreignDatagrams = 0;
    lb::MessageCoalescer m_reports;
};
