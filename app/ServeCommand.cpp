/*
 * Runs the certificate server inside a local event loop and turns SIGINT and SIGTERM into an
 * ordinary end of that loop. Command line options override the stored settings, both input files
 * are checked, and only then does the server start. The signal handler and the loop share one
 * socket pair: the handler writes a byte, a notifier sees it and quits the loop. Reprints from the
 * kiosk are passed to the application object's thread, where messages are collected as text
 * instead of being shown.
 */
#include "app/ServeCommand.h"

#include "app/CommandContext.h"
#include "app/CommandOutputHost.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/SelectionRun.h"
#include "net/CertificateServer.h"
#include "store/Errors.h"
#include "store/UserMessages.h"
#include "ui/ReportDevices.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ServeCommand {

namespace {

// Index 0 is read by the notifier, index 1 is written by the handler. Both are -1 outside the
// waiting part of Run, which is how RequestStop knows there is nothing to stop.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A signal handler may call only async-signal-safe functions; write is one, while most of Qt
    // is not.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Printing without any window: no status window, no preview.
class ServeDevices : public ReportDevices
{
public:
    void Status(const QString &, ReportSystem &) override {}
    void Preview(const ReportDocument &, ReportSystem &) override {}
};

// The kiosk's print on the main thread: the certificates of the start number on the printer,
// as --print --athlete does. Returns the German reason when nothing was printed.
QString printAthlete(const QString &templatePath, const QString &resultsPath, const QString &printer,
                     const QString &athleteId)
{
    QString error;
    // Replaces the presenter for this print, so no message waits for a click. Of several errors
    // the first is kept, as later ones are often its consequences; an exception caught below
    // overwrites it.
    const lb::MessagePresenter previous = lb::setMessagePresenter([&error](const lb::UserMessage &message) {
        if (message.icon == lb::MessageIcon::Error && error.isEmpty())
            error = message.text;
        return lb::MessageAnswer::Ok;
    });
    try {
        QTextStream quiet(stderr);
        CommandOutputHost host(quiet);
        host.templatePath = templatePath;
        host.resultsPath = resultsPath;
        host.printerName = printer;
        // Declared before core, so it outlives core even when an exception skips the reset to
        // nullptr.
        ServeDevices devices;
        DataCore core;
        core.Reports.SetOutputDevices(&devices);
        CommandGate gate;
        OutputCommands commands(core, host, gate);
        commands.RunCommand(
            OutputKind::Print,
            std::make_shared<SelectionRun>(CertificateSelection::Athletes({athleteId}), SelectionRun::Output::Printer));
        core.Reports.SetOutputDevices(nullptr);
    } catch (const ELorbeerblatt &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Reached after a normal end and after both catches; the presenter's lambda refers to the
    // local error and must not stay installed.
    lb::setMessagePresenter(previous);
    return error;
}

}   // namespace

void RequestStop()
{
    // Before Run has made its socket pair, a request has no effect and is not remembered.
    if (signalPipe[1] >= 0)
        onSignal(SIGTERM);
}

int Run(CommandContext &context)
{
    const QCommandLineParser &parser = context.Parser;
    ServeSettings settings = ServeSettings::Read();
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        const int port = parser.value(QStringLiteral("port")).toInt(&ok);
        // The range is checked on the int, before the cast: 70000 would otherwise wrap to port
        // 4464.
        if (!ok || port < 1 || port > 65535) {
            context.Err << QStringLiteral("--port: \"%1\" ist kein Port (1 bis 65535).")
                               .arg(parser.value(QStringLiteral("port")))
                        << Qt::endl;
            return CommandExit::WrongUsage;
        }
        settings.port = quint16(port);
    }
    if (parser.isSet(QStringLiteral("bind")))
        settings.bind = parser.value(QStringLiteral("bind")).trimmed();
    const QString templatePath = context.TemplatePath(), resultsPath = context.ResultsPath();
    for (const auto &[path, what] : {std::pair {templatePath, QStringLiteral("Die Urkundenvorlage")},
                                     std::pair {resultsPath, QStringLiteral("Die Ergebnisdatei")}}) {
        if (!QFileInfo(path).isFile()) {
            context.Err << QStringLiteral("%1 \"%2\" gibt es nicht.").arg(what, QDir::toNativeSeparators(path))
                        << Qt::endl;
            return CommandExit::NothingDone;
        }
    }
    QString printer = parser.value(QStringLiteral("printer"));
    // The name can still be empty when the system has no default printer; the server starts all
    // the same and the start text says so.
    if (printer.isEmpty())
        printer = QPrinterInfo::defaultPrinterName();

    CertificateServer server(settings);
    server.SetFiles(templatePath, resultsPath);
    QObject *application = QCoreApplication::instance();
    // The paths and the printer are captured by reference from this frame, which lasts beyond
    // server.Stop(); athleteId is copied into the inner lambda.
    server.SetKioskPrint([&](const QString &athleteId) {
        return server.RunOn(application,
                            [&, athleteId] { return printAthlete(templatePath, resultsPath, printer, athleteId); });
    });
    const QString failed = server.Start();
    if (!failed.isEmpty()) {
        context.Err << failed << Qt::endl;
        return CommandExit::NothingDone;
    }

    // The pair must exist before the handlers are installed, as the handler writes to it without a
    // check.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        context.Err << QStringLiteral("Das Programm kann nicht auf SIGINT und SIGTERM warten.") << Qt::endl;
        return CommandExit::NothingDone;
    }
    struct sigaction action
    {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted where possible, so other code sees
    // fewer EINTR failures.
    action.sa_flags = SA_RESTART;
    struct sigaction oldInt
    {
    }, oldTerm {};
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    context.Out << QStringLiteral("Urkunden-Server läuft (Strg+C beendet ihn):") << Qt::endl;
    for (const QString &address : server.Addresses())
        context.Out << QStringLiteral("  %1").arg(address) << Qt::endl;
    context.Out << QStringLiteral("PIN des Nachdrucks (/kiosk): %1").arg(server.Settings().pin) << Qt::endl;
    context.Out << QStringLiteral("Drucker des Nachdrucks: %1")
                       .arg(printer.isEmpty() ? QStringLiteral("keiner eingerichtet") : printer)
                << Qt::endl;

    // A signal that arrives before exec is not lost: its byte stays in the socket and activates
    // the notifier as soon as the loop runs.
    QEventLoop loop;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    // The files are watched: a change is read ahead of the next request.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&server] { server.Preload(); });
    watch.start(1000);
    // The timer first fires after a second; this call starts the reading without that wait.
    server.Preload();
    loop.exec();

    // The handlers are still installed here, so a second Ctrl+C during the stop merely writes
    // another byte instead of killing the process.
    server.Stop();
    // The old handlers come back before the sockets are closed, otherwise a late signal would
    // write to a closed or reused descriptor.
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    const CertificateServer::Counts counts = server.Count();
    context.Out << QStringLiteral("Urkunden-Server beendet: %1 Anfragen, %2 Urkunden, %3 Nachdrucke.")
                       .arg(counts.requests)
                       .arg(counts.certificates)
                       .arg(counts.kioskPrints)
                << Qt::endl;
    return CommandExit::Done;
}

}   // namespace ServeCommand
