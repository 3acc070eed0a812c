/*
 * Carries out one certificate output for a command-line run and turns its result into an exit
 * code. The four public functions differ only in the Output they hand to run, which first checks
 * option values and files, then sets up its own data core, host, gate and output commands and
 * starts one run through them. For the two PDF outputs the run calls back with the document, which
 * is written here; printer and web export are left to the commands. Reasons go to standard error;
 * the summary follows on standard output if no error message was shown.
 */
#include "app/CertificateCommand.h"

#include "app/CommandContext.h"
#include "app/CommandOutputHost.h"
#include "certificate/CertificatePdf.h"
#include "certificate/CertificateSelection.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/SelectionRun.h"
#include "store/UserMessages.h"
#include "ui/ReportDevices.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <memory>

namespace CertificateCommand {

namespace {

// Three of the four run as OutputKind::Print and differ in where the pages go. Only WebExport maps
// to OutputKind::WebExport.
enum class Output {
    Document,    // --pdf
    Folder,      // --pdf-dir
    WebExport,   // --web-export
    Printer      // --print
};

// The windows' printing without any window: no status window (progress comes from the
// host), no preview.
class CommandDevices : public ReportDevices
{
public:
    void Status(const QString &, ReportSystem &) override {}
    void Preview(const ReportDocument &, ReportSystem &) override {}
};

// For its lifetime, a message a core step shows goes to standard error as its text alone;
// an error among them makes the run a failure. A question gets the answer that changes
// nothing, as nobody is there to read it.
class ShownMessages
{
public:
    explicit ShownMessages(QTextStream &err)
    {
        // The handler captures this and err, so the object must stay where it is, which is why
        // copying is deleted, and the stream must outlive it.
        m_previous = lb::setMessagePresenter([this, &err](const lb::UserMessage &message) {
            err << message.text << Qt::endl;
            if (message.icon == lb::MessageIcon::Error)
                m_error = true;
            // YesNo is answered with No because that box has no Cancel; the return after the
            // switch covers a value outside the enum.
            switch (message.buttons) {
            case lb::MessageButtons::Ok: return lb::MessageAnswer::Ok;
            case lb::MessageButtons::YesNo: return lb::MessageAnswer::No;
            case lb::MessageButtons::YesNoCancel:
            case lb::MessageButtons::YesAllNoCancel: return lb::MessageAnswer::Cancel;
            }
            return lb::MessageAnswer::Cancel;
        });
    }
    ~ShownMessages() { lb::setMessagePresenter(std::move(m_previous)); }
    ShownMessages(const ShownMessages &) = delete;
    ShownMessages &operator=(const ShownMessages &) = delete;

    bool AnyError() const { return m_error; }

private:
    lb::MessagePresenter m_previous;
    bool m_error = false;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Singular for exactly one: 1 gives "1 Urkunde", while 0 gives "0 Urkunden" and 12 gives "12
// Urkunden".
QString certificates(int count)
{
    return count == 1 ? QStringLiteral("1 Urkunde") : QStringLiteral("%1 Urkunden").arg(count);
}

int wrongValue(CommandContext &context, const QString &text)
{
    context.Err << text << Qt::endl;
    return CommandExit::WrongUsage;
}

// The values of a repeatable option, each without surrounding spaces; false when one is empty.
bool valuesOf(const CommandContext &context, const QString &option, QStringList &values)
{
    // An option that was not given has no values, so the loop is skipped and the result is true
    // with an empty list. The values " 12 " and "7" become "12" and "7". On a blank entry the
    // values before it are already appended, so a caller must not use the list after false.
    for (const QString &value : context.Parser.values(option)) {
        if (value.trimmed().isEmpty())
            return false;
        values << value.trimmed();
    }
    return true;
}

// Whether the file is there; otherwise says so on standard error.
bool fileThere(CommandContext &context, const QString &what, const QString &path)
{
    if (QFileInfo(path).isFile())
        return true;
    context.Err << QStringLiteral("%1 \"%2\" gibt es nicht.").arg(what, native(path)) << Qt::endl;
    return false;
}

// The printer of --print: the one --printer names, else the system's default printer (the
// first one set up when there is no default). Empty, with the reason on standard error, when
// there is none.
QString chosenPrinter(CommandContext &context, const ReportDevices &devices)
{
    const std::vector<PrinterEntry> printers = devices.Printers();
    QStringList names;
    for (const PrinterEntry &printer : printers)
        names << printer.name;
    // A name given with --printer that matches nothing is a failure. It does not fall back to the
    // default printer, as the pages would then come out where nobody asked for them.
    if (context.Parser.isSet(QStringLiteral("printer"))) {
        const QString wanted = context.Parser.value(QStringLiteral("printer"));
        const int index = ReportSystem::MatchPrinter(wanted, printers);
        if (index >= 0)
            return printers[size_t(index)].name;
        context.Err << QStringLiteral("Den Drucker \"%1\" gibt es nicht. %2")
                           .arg(wanted,
                                names.isEmpty() ? QStringLiteral("Es ist kein Drucker eingerichtet.")
                                                : QStringLiteral("Eingerichtet: %1.").arg(names.join(", ")))
                    << Qt::endl;
        return QString();
    }
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (!standard.isEmpty())
        return standard;
    if (names.isEmpty())
        context.Err << QStringLiteral("Es ist kein Drucker eingerichtet.") << Qt::endl;
    return names.value(0);
}

int run(CommandContext &context, Output output)
{
    const QCommandLineParser &parser = context.Parser;
    CertificateSelection selection;
    if (!valuesOf(context, QStringLiteral("athlete"), selection.AthleteIds))
        return wrongValue(context, QStringLiteral("--athlete: die Startnummer fehlt."));
    if (!valuesOf(context, QStringLiteral("race"), selection.Races))
        return wrongValue(context, QStringLiteral("--race: der Lauf fehlt."));
    // Stays empty for the printer and the web export, which is why the emptiness check below looks
    // at the output kind first.
    const QString target = output == Output::Document ? parser.value(QStringLiteral("pdf"))
        : output == Output::Folder                    ? parser.value(QStringLiteral("pdf-dir"))
                                                      : QString();
    if ((output == Output::Document || output == Output::Folder) && target.trimmed().isEmpty())
        return wrongValue(context, QStringLiteral("Es fehlt der Name der Datei oder des Ordners."));

    CommandDevices devices;
    CommandOutputHost host(context.Err);
    host.templatePath = context.TemplatePath();
    host.resultsPath = context.ResultsPath();
    host.webOutDir = context.WebOutDir();
    host.resultsUrl = CommandContext::ConfiguredResultsUrl();
    if (!fileThere(context, QStringLiteral("Die Urkundenvorlage"), host.templatePath)
        || !fileThere(context, QStringLiteral("Die Ergebnisdatei"), host.resultsPath))
        return CommandExit::NothingDone;
    if (output == Output::Printer) {
        host.printerName = chosenPrinter(context, devices);
        if (host.printerName.isEmpty())
            return CommandExit::NothingDone;
    }

    // Locals are destroyed in reverse order, so the commands go before the core, host and gate
    // they were built from. Keep the devices above the core, which is handed a pointer to them.
    DataCore core;
    core.Reports.SetOutputDevices(&devices);
    CommandGate gate;
    OutputCommands commands(core, host, gate);
    ShownMessages messages(context.Err);

    // The pages of --pdf and --pdf-dir come back from the print run to be written here; the
    // printer and the web export take the whole table the way the windows start them.
    std::shared_ptr<SelectionRun> chosen;
    // The PDF outputs need a SelectionRun even for the whole table, because OnDocument hangs on
    // it. For the other two, a selection of the whole table leaves chosen null.
    if (output == Output::Document || output == Output::Folder)
        chosen = std::make_shared<SelectionRun>(selection, SelectionRun::Output::Document);
    else if (!selection.WholeTable())
        chosen = std::make_shared<SelectionRun>(
            selection, output == Output::Printer ? SelectionRun::Output::Printer : SelectionRun::Output::AsHost);
    int pages = 0;
    QStringList written;
    const bool pdfa = parser.isSet(QStringLiteral("pdfa"));
    // Works on a copy and can only switch PDF/A on: without --pdfa a setting that is already on
    // stays on.
    const auto withPdfa = [pdfa](const PdfRenderer &info) {
        PdfRenderer settings = info;
        settings.PdfA = settings.PdfA || pdfa;
        return settings;
    };
    if (output == Output::Document) {
        // The callback holds references to pages, target and other locals here, so it has to be
        // called before run returns.
        chosen->OnDocument = [&](const ReportDocument &document, const PdfRenderer &info, const SelectionRun &) {
            CertificatePdf::WriteDocument(document, withPdfa(info), target);
            pages = int(document.pages.size());
        };
    } else if (output == Output::Folder) {
        chosen->OnDocument = [&](const ReportDocument &document, const PdfRenderer &info, const SelectionRun &run) {
            const auto progress = [&host](int done, int total) { host.Progress(QStringLiteral("PDF"), done, total); };
            // The rows go along with the document so that each athlete's part can get a file of
            // its own. The returned names are joined with the target folder for the listing
            // further down.
            written = CertificatePdf::WriteEach(document, run.Rows(), withPdfa(info), target, progress);
            pages = int(document.pages.size());
        };
    }

    commands.RunCommand(output == Output::WebExport ? OutputKind::WebExport : OutputKind::Print, chosen);
    core.Reports.SetOutputDevices(nullptr);
    // A failed step may have reported itself only as a message, without an exception, so this
    // check has to stand before the summary.
    if (messages.AnyError())
        return CommandExit::NothingDone;

    switch (output) {
    case Output::Document:
        context.Out << QStringLiteral("%1 nach %2 geschrieben").arg(certificates(pages), native(target)) << Qt::endl;
        break;
    case Output::Folder:
        context.Out << QStringLiteral("%1 nach %2 geschrieben").arg(certificates(pages), native(target)) << Qt::endl;
        for (const QString &file : written)
            context.Out << native(QDir(target).filePath(file)) << Qt::endl;
        break;
    case Output::WebExport: context.Out << host.outcome << Qt::endl; break;
    // No document comes back for the printer, so the count is the host's, taken when the run
    // starts.
    case Output::Printer:
        context.Out
            << QStringLiteral("%1 an den Drucker %2 geschickt").arg(certificates(host.Total()), host.printerName)
            << Qt::endl;
        break;
    }
    return CommandExit::Done;
}

}   // namespace

int RunPdf(CommandContext &context)
{
    return run(context, Output::Document);
}

int RunPdfDir(CommandContext &context)
{
    return run(context, Output::Folder);
}

int RunWebExport(CommandContext &context)
{
    return run(context, Output::WebExport);
}

int RunPrint(CommandContext &context)
{
    return run(context, Output::Printer);
}

}   // namespace CertificateCommand
