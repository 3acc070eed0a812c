#include "certificate/OutputCommands.h"

#include "certificate/CertificatePage.h"
#include "certificate/CertificateTemplate.h"
#include "certificate/CommandData.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/GlyphCheck.h"
#include "certificate/OutputHost.h"
#include "certificate/PdfThreads.h"
#include "certificate/SelectionRun.h"
#include "certificate/Version.h"
#include "certificate/WebExport.h"
#include "store/Errors.h"
#include "store/MissingFileHint.h"
#include "store/ParallelParts.h"
#include "store/ResultRow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {

// Hides the status window however the run ends.
class PrintStatus
{
public:
    explicit PrintStatus(ReportSystem &system) : m_system(system) { m_sinceEvents.start(); }
    ~PrintStatus() { Hide(); }

    // After the first page and then at most every 50 ms: "Erzeuge Seite 3", and the events
    // of the windows (the status window's "Abbrechen").
    void PageMade(int pageNumber)
    {
        if (pageNumber != 1 && m_sinceEvents.elapsed() < 50)
            return;
        ReportOutputDevices *devices = m_system.OutputDevices();
        if ((m_system.SystemOptions & soShowStatus) && devices) {
            QString text = m_system.GenerateFormat;
            devices->Status(text.replace(QStringLiteral("%p"), QString::number(pageNumber)), m_system);
            m_shown = true;
        }
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            QCoreApplication::processEvents();
        m_sinceEvents.restart();
    }

    void Hide()
    {
        if (m_shown && m_system.OutputDevices())
            m_system.OutputDevices()->Status(QString(), m_system);
        m_shown = false;
    }

private:
    ReportSystem &m_system;
    bool m_shown = false;
    QElapsedTimer m_sinceEvents;
};

// Ends a command however it ends: the connections closed, the progress bar hidden, the
// status window's note gone.
class CommandScope
{
public:
    CommandScope(bool &running, DataCore &core, OutputHost &host) : m_running(running), m_core(core), m_host(host)
    {
        m_running = true;
        m_core.Reports.StatusNote.clear();
    }
    ~CommandScope()
    {
        m_running = false;
        m_core.Reports.StatusNote.clear();
        m_core.ABSDB.Close();
        m_core.ABSDBNames.Close();
        if (m_progress)
            m_host.ProgressStop();
    }
    void ProgressStart(int maximum)
    {
        m_host.ProgressStart(maximum);
        m_progress = true;
    }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    bool &m_running;
    DataCore &m_core;
    OutputHost &m_host;
    bool m_progress = false;
};

}   // namespace

OutputCommands::OutputCommands(DataCore &core, OutputHost &host, CommandGate &gate)
    : m_core(core), m_host(host), m_gate(gate), m_data(core, CommandData::Purpose::Output)
{}

OutputCommands::~OutputCommands() = default;

void OutputCommands::RunCommandOrDefer(OutputKind kind)
{
    m_gate.RunOrDefer([this, kind] { RunCommand(kind, nullptr); });
}

void OutputCommands::RunCommand(OutputKind kind)
{
    RunCommand(kind, nullptr);
}

void OutputCommands::RunSelectionOrDefer(OutputKind kind, const std::shared_ptr<SelectionRun> &selection)
{
    m_gate.RunOrDefer([this, kind, selection] { RunCommand(kind, selection); });
}

void OutputCommands::RunCommand(OutputKind kind, const std::shared_ptr<SelectionRun> &selection)
{
    if (m_running) {
        // Reached from a nested event loop of the running command: run after it.
        m_gate.Defer([this, kind, selection] { RunCommand(kind, selection); });
        return;
    }
    CommandGate::Hold hold(m_gate);
    run(kind, selection);
}

PdfRenderer OutputCommands::documentInfo()
{
    PdfRenderer &pdf = m_core.PdfInfo;
    pdf.Title = QStringLiteral("Urkunde001");
    pdf.Producer = m_core.Serials.MakeSerial(QStringLiteral("ID: X"), QString());
    pdf.Creator = QStringLiteral("Lorbeerblatt, Version ") + VersionText();
    return pdf;
}

void OutputCommands::checkGlyphs(const CertificateTemplate &certificate, const ResultRows &rows,
                                 const std::vector<int> &inRun)
{
    // Every text of every certificate is made for the check: in parts on all cores, each
    // part's warnings in print order, joined in the order of the parts.
    // A text is made of its template's text, the row's values, the verification code (its
    // own letters) and the results address: when every face draws all of those, it draws the
    // texts too, and they need not be made.
    using GlyphCheck::DrawnByEveryFace;
    bool templateDrawn = DrawnByEveryFace(certificate.qr.content) && DrawnByEveryFace(certificate.extras.ResultsUrl());
    for (const CertificateElement &element : certificate.elements)
        templateDrawn = templateDrawn && (!element.present || DrawnByEveryFace(element.printedContents()));
    const size_t parts = ParallelParts::PartsFor(inRun.size(), 500);
    std::vector<GlyphCheck::Collector> found(parts);
    ParallelParts::Run(inRun.size(), parts, [&](size_t part, size_t begin, size_t end) {
        const PageFit fit;
        for (size_t i = begin; i < end; ++i) {
            const ResultRow &row = rows[size_t(inRun[i])];
            if (templateDrawn && std::all_of(row.values.cbegin(), row.values.cend(), DrawnByEveryFace))
                continue;
            const QString athleteId = row.value(QStringLiteral("AthleteID"));
            for (int element = 0; element < TextElementCount; ++element)
                found[part].Check(athleteId, certificateText(certificate, element, row, fit));
            found[part].Check(athleteId, certificateQrContent(certificate, row, fit));
        }
    });
    GlyphCheck::Collector glyphs;
    for (const GlyphCheck::Collector &part : found)
        glyphs.Append(part);
    if (!glyphs.Warnings().isEmpty())
        m_host.ShowGlyphWarnings(glyphs.Warnings());
}

void OutputCommands::run(OutputKind kind, const std::shared_ptr<SelectionRun> &selection)
{
    CommandScope scope(m_running, m_core, m_host);
    // Read once: the status window keeps the main window usable while pages are made, and a
    // click on the check box then must not cut the run short or change its later pages.
    const PageFit fit {m_host.ShowFieldNames()};

    // Template and results in print order, with the two optional columns added and
    // TagDD/JahrYY derived; a failure only counts as "not opened".
    m_vanished = 0;
    // The export's threads make their fonts ready on a page of the template while the
    // results are read (PdfThreads.h).
    if (kind == OutputKind::WebExport && !m_pdfThreads)
        m_pdfThreads = std::make_unique<PdfThreads>();
    if (kind == OutputKind::WebExport && !fit.fieldNames) {
        m_pdfThreads->WarmUp(
            [templatePath = m_host.TemplatePath(), programFolder = m_core.ProgramFolder()] {
                const CertificateTemplate certificate = CertificateTemplate::load(templatePath, programFolder);
                ReportDocument document;
                document.pages.push_back(certificatePage(certificate, ResultRow(), PageFit {true}));
                return document;
            },
            m_core.PdfInfo);   // its layout settings; the fields of a file are the run's
    }
    if (!m_data.Open(m_host.TemplatePath(), m_host.ResultsPath())) {
        // A missing file is named with the way out; any other reason follows the text.
        const QString hint = lb::missingFileHint(m_host.TemplatePath(), m_host.ResultsPath());
        throw ELorbeerblatt(hint.isEmpty() ? OpenFailedText + u'\n' + m_data.Reason()
                                           : OpenFailedText + QStringLiteral("\n\n") + hint);
    }
    const ResultRows rows = ResultRowReader::FromQuery(m_core.ABSQNames);
    std::vector<int> inRun;   // places in rows, in print order
    if (selection) {
        selection->Resolve(m_core.ABSQNames);
        for (const SelectionRun::Row &row : selection->Rows())
            inRun.push_back(row.recNo);
    } else {
        for (int i = 0; i < int(rows.size()); ++i)
            inRun.push_back(i);
    }
    // Nothing more is read from the files: a job may change them while the pages are shown.
    m_core.ABSDB.Close();
    m_core.ABSDBNames.Close();

    const int total = int(inRun.size());
    scope.ProgressStart(total);
    ReportSystem &system = m_core.Reports;
    if (ReportOutputDevices *devices = system.OutputDevices())
        devices->ResetCancel();
    CertificateTemplate loaded = CertificateTemplate::load(m_host.TemplatePath(), m_core.ProgramFolder());
    // The template's secret for "[Prüfcode]", made and stored in it on first use.
    loaded.extras.Begin(m_host.TemplatePath(), m_host.ResultsUrl());
    const CertificateTemplate &certificate = loaded;
    if (!fit.fieldNames)
        checkGlyphs(certificate, rows, inRun);

    if (kind == OutputKind::WebExport) {
        WebExport::Input input {certificate, rows, inRun, fit, [this] { return documentInfo(); }, m_pdfThreads.get()};
        const WebExport::Outcome outcome = WebExport::Run(input, m_host, system);
        m_vanished = outcome.vanished;
        if (outcome.cancelled)
            m_host.ShowOutcome(RunCancelledText(outcome.done, total), QString());
        else if (m_vanished > 0)
            m_host.NoteVanished(m_vanished);
        return;
    }

    // The print run: every page first, then the destination.
    const PdfRenderer info = documentInfo();
    ReportDocument document;
    {
        PrintStatus status(system);
        // With the field names shown instead of values, one page says it all.
        const int pages = fit.fieldNames ? std::min(total, 1) : total;
        document.pages.reserve(size_t(pages));
        for (int i = 0; i < pages; ++i) {
            bool vanished = false;
            document.pages.push_back(certificatePage(certificate, rows[size_t(inRun[size_t(i)])], fit, &vanished));
            if (vanished) {
                // The status window says so while the run goes on, the host after it.
                system.StatusNote = EmptyValueRules::VanishedText(++m_vanished);
            }
            status.PageMade(i + 1);
            // "Abbrechen" while the pages are made: nothing has been printed yet.
            const ReportOutputDevices *devices = system.OutputDevices();
            if (devices && devices->CancelRequested()) {
                status.Hide();
                m_host.ShowOutcome(RunCancelledText(0, total), QString());
                return;
            }
            m_host.ProgressStep();
        }

        const SelectionRun::Output output = selection ? selection->Destination() : SelectionRun::Output::AsHost;
        const bool preview = output == SelectionRun::Output::Preview
            || (output == SelectionRun::Output::AsHost && m_host.ShowPrintPreview());
        system.SelectPrinter(m_host.PrinterName());
        ReportOutputDevices *devices = system.OutputDevices();
        if (output == SelectionRun::Output::Document) {
            if (selection->OnDocument)
                selection->OnDocument(document, info, *selection);
        } else if (preview) {
            status.Hide();
            if (devices)
                devices->Preview(document, system);
        } else if (devices) {
            // "Abbrechen" while printing: the pages before it went to the printer.
            const int printed = devices->Print(document, system);
            if (printed < int(document.pages.size())) {
                m_host.ShowOutcome(RunCancelledText(printed, int(document.pages.size())), QString());
                return;
            }
        }
    }
    if (m_vanished > 0)
        m_host.NoteVanished(m_vanished);
}
