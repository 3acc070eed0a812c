#include "certificate/OutputCommands.h"

#include "certificate/CommandData.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/GlyphCheck.h"
#include "certificate/OutputHost.h"
#include "certificate/PageLayout.h"
#include "certificate/Placeholders.h"
#include "certificate/SelectionRun.h"
#include "certificate/UrkundeReport.h"
#include "certificate/Version.h"
#include "certificate/WebExport.h"
#include "store/ElementTable.h"
#include "store/Errors.h"
#include "store/MissingFileHint.h"
#include "store/ResultsStore.h"
#include "store/TemplateStore.h"
#include "store/UserMessages.h"

namespace {

// The elements in the order FillRowItems sets their report parameters.
constexpr std::array<ElementIndex, TextElementCount> FillOrder =
    ElementTable::InOrder<&ElementTable::Element::fillOrder>();

const ElementTable::Element &rowItem(int item)
{
    return ElementTable::Elements[size_t(FillOrder[size_t(item)])];
}

constexpr TSystemOptions CommandOptions = soShowStatus | soAllowPrintFromPreview | soPreviewModal;

}   // namespace

TOutputCommands::TOutputCommands(DataCore &core, OutputHost &host, TCommandGate &gate)
    : m_core(core), m_host(host), m_gate(gate), m_data(core, CommandData::Purpose::Output)
{
    m_core.RvSys.OnBeforePrint = [this] { RvSysBeforePrint(); };
    m_core.RvConn.OnGetRow = [this] { RvConnGetRow(); };
    m_core.RvConn.OnNext = [this] { RvConnNext(); };
}

void TOutputCommands::RunCommandOrDefer(int senderTag)
{
    m_gate.RunOrDefer([this, senderTag] { RunCommand(senderTag); });
}

bool TOutputCommands::commandActive() const
{
    const int tag = m_core.RvPUrkunden.Tag;
    return tag >= 100 && tag <= 999;
}

void TOutputCommands::RunSelectionOrDefer(int senderTag, const std::shared_ptr<SelectionRun> &selection)
{
    m_gate.RunOrDefer([this, senderTag, selection] { RunCommand(senderTag, selection); });
}

void TOutputCommands::RunCommand(int senderTag)
{
    RunCommand(senderTag, nullptr);
}

void TOutputCommands::RunCommand(int senderTag, const std::shared_ptr<SelectionRun> &selection)
{
    if (m_running) {
        // Reached from a nested event loop of the running command: run after it.
        m_gate.Defer([this, senderTag, selection] { RunCommand(senderTag, selection); });
        return;
    }
    TCommandGate::Hold hold(m_gate);
    m_running = true;
    m_elementRows = {};
    m_vanishedRows.clear();
    m_core.RvSys.StatusNote.clear();
    // Read once: the status window keeps the main window usable while pages are made, and a
    // click on the check box then must not cut the run short or change its later pages.
    m_fieldNames = m_host.ShowFieldNames();
    // Before the data are open: the template's secret may be written into it now.
    m_extras.Begin(m_host.TemplatePath(), m_host.ResultsUrl());

    // Template and results in print order, with the two optional columns added and
    // TagDD/JahrYY derived; a failure only counts as "not opened".
    if (!m_data.Open(m_host.TemplatePath(), m_host.ResultsPath())) {
        m_running = false;
        // A missing file is named with the way out; any other reason follows the text.
        const QString hint = lb::missingFileHint(m_host.TemplatePath(), m_host.ResultsPath());
        lb::showError(lb::programName(),
                      hint.isEmpty() ? OpenFailedText + u'\n' + m_data.Reason()
                                     : OpenFailedText + QStringLiteral("\n\n") + hint);
        return;
    }

    m_core.RvPUrkunden.Tag = senderTag;
    if (selection) {
        try {
            selection->Resolve(m_core.ABSQNames);
        } catch (...) {
            cleanUp();
            throw;
        }
        m_selection = selection;
    }
    m_host.ProgressStart(RowsInRun());
    if (ReportOutputDevices *devices = m_core.RvSys.OutputDevices())
        devices->ResetCancel();
    try {
        PageLayout::ApplyTemplate(m_core);
        m_qr = QrElement::Read(m_core.ABSDB.DatabaseFileName());
        if (RavePage *page =
                m_core.RvPUrkunden.FindPage(UrkundeReport::ReportName + QLatin1Char('.') + UrkundeReport::PageName))
            m_qr.PlaceOn(*page);
        if (!m_fieldNames)
            checkGlyphs();
        if (senderTag == TagPrint) {
            printDestination(m_selection.get());
            m_core.RvPUrkunden.ExecuteReport(UrkundeReport::ReportName);
        } else if (senderTag == TagWebExport) {
            WebExport::Run(m_core, m_host, *this);
        }
    } catch (const ERunCancelled &cancelled) {
        // Stopped by the user: no error, the window says how far the run came.
        cleanUp();
        m_host.ShowOutcome(cancelled.message(), QString());
        return;
    } catch (...) {
        // The clean-up runs after an error as well; the error is then shown by the caller.
        cleanUp();
        throw;
    }
    cleanUp();
    if (!m_vanishedRows.isEmpty())
        m_host.NoteVanished(VanishedCertificates());
}

void TOutputCommands::printDestination(SelectionRun *selection)
{
    TRvSystem &sys = m_core.RvSys;
    const SelectionRun::Output output = selection ? selection->Destination() : SelectionRun::Output::AsHost;
    switch (output) {
    case SelectionRun::Output::AsHost:
        sys.DefaultDest = m_host.ShowPrintPreview() ? TReportDest::rdPreview : TReportDest::rdPrinter;
        break;
    case SelectionRun::Output::Preview: sys.DefaultDest = TReportDest::rdPreview; break;
    case SelectionRun::Output::Printer: sys.DefaultDest = TReportDest::rdPrinter; break;
    case SelectionRun::Output::Document: {
        // The pages come back here instead of going to a file; the selection writes them.
        sys.DefaultDest = TReportDest::rdFile;
        sys.RenderObject = &m_core.RvRdoPDF;   // its information fields go with the pages
        m_documentOutput = true;
        sys.DeferredFileOutput = [this, selection](ReportDocument &&document, const QString &,
                                                   const TRvRenderPDF &info) {
            if (selection->OnDocument)
                selection->OnDocument(document, info, *selection);
        };
        break;
    }
    }
    sys.SystemOptions = CommandOptions;
    sys.SelectPrinter(m_host.PrinterName());
}

void TOutputCommands::checkGlyphs()
{
    GlyphCheck::Collector glyphs;
    ABSQuery &results = m_core.ABSQNames;
    for (results.First(); !results.Eof(); results.Next()) {
        if (!RowInRun(results.RecNo()))
            continue;
        FillRowItems();
        const QString athleteId = results.HasField(QStringLiteral("AthleteID"))
            ? results.FieldByName(QStringLiteral("AthleteID")).AsString()
            : QString();
        for (int item = 0; item < TextElementCount; ++item)
            glyphs.Check(athleteId, m_core.RvPUrkunden.GetParam(QString::fromLatin1(rowItem(item).parameter)));
    }
    results.First();
    if (!glyphs.Warnings().isEmpty())
        m_host.ShowGlyphWarnings(glyphs.Warnings());
}

int TOutputCommands::RowsInRun() const
{
    return m_selection ? m_selection->Count() : m_core.ABSQNames.RecordCount();
}

bool TOutputCommands::RowInRun(int recNo) const
{
    return !m_selection || m_selection->Chosen(recNo);
}

void TOutputCommands::moveToFirstRow()
{
    ABSQuery &results = m_core.ABSQNames;
    // Found again on the query just opened: the rows the pages are made from.
    m_selection->Resolve(results);
    m_selectionIndex = -1;
    moveToNextRow();
}

void TOutputCommands::moveToNextRow()
{
    ABSQuery &results = m_core.ABSQNames;
    if (!m_selection) {
        if (!results.Eof())
            results.Next();
        return;
    }
    // Forward to the next chosen row; after the last one the query stays where it is.
    if (++m_selectionIndex >= m_selection->Count())
        return;
    const int target = m_selection->Rows()[size_t(m_selectionIndex)].recNo;
    while (!results.Eof() && results.RecNo() < target)
        results.Next();
}

void TOutputCommands::cleanUp()
{
    m_running = false;
    m_selection.reset();
    if (m_documentOutput)
        m_core.RvSys.DeferredFileOutput = nullptr;
    m_documentOutput = false;
    m_elementRows = {};
    m_qr = QrElement();
    m_core.RvSys.StatusNote.clear();
    m_core.RvSys.DefaultDest = TReportDest::rdPreview;
    m_core.RvSys.SystemOptions = CommandOptions;
    m_core.ABSDB.Close();
    m_core.ABSDBNames.Close();
    m_host.ProgressStop();
}

void TOutputCommands::RvSysBeforePrint()
{
    if (!commandActive())
        return;
    TRvRenderPDF &pdf = m_core.RvRdoPDF;
    pdf.Title = QStringLiteral("Urkunde001");
    pdf.Producer = m_core.GenSerials.MakeSerial(QStringLiteral("ID: X"), QString());
    pdf.Creator = QStringLiteral("Lorbeerblatt, Version ") + VersionText();
    if (m_core.RvPUrkunden.Tag == TagPrint) {
        m_core.QOMSQL.RunSql(m_core.ABSQNames, TQOMMySQLTools::ModeOpen, RaceRecords::PrintOrderQuery);
        if (m_selection)
            moveToFirstRow();
    }
}

void TOutputCommands::RvConnGetRow()
{
    const int tag = m_core.RvPUrkunden.Tag;
    if (tag == TagPrint)
        m_core.RvConn.DataRows = showFieldNames() ? 1 : RowsInRun();
    else if (tag == TagWebExport)
        m_core.RvConn.DataRows = 1;   // the export executes the report once per athlete
    else
        return;
    FillRowItems();
    // The page is this athlete's (the preview finds it by number and name).
    const ABSQuery &row = m_core.ABSQNames;
    const auto value = [&row](const QString &column) {
        return row.HasField(column) ? row.FieldByName(column).AsString() : QString();
    };
    if (!showFieldNames() && !row.IsEmpty())
        m_core.RvPUrkunden.Subject = {value(QStringLiteral("AthleteID")), value(QStringLiteral("Name")),
                                      value(QStringLiteral("Vorname"))};
}

void TOutputCommands::RvConnNext()
{
    const int tag = m_core.RvPUrkunden.Tag;
    if (tag == TagPrint) {
        // "Abbrechen" while the pages are made: nothing has been printed yet.
        const ReportOutputDevices *devices = m_core.RvSys.OutputDevices();
        if (m_running && devices && devices->CancelRequested())
            throw ERunCancelled(0, RowsInRun());
        m_host.ProgressStep();
        moveToNextRow();
    } else if (tag != TagWebExport) {
        return;
    }
    FillRowItems();
    m_core.RvConn.DoNext();
}

bool TOutputCommands::showFieldNames() const
{
    return m_running ? m_fieldNames : m_host.ShowFieldNames();
}

const QString *TOutputCommands::elementContent(int item)
{
    ElementRow &row = m_elementRows[size_t(item)];
    if (row.read && m_running)
        return row.present ? &row.content : nullptr;
    row = ElementRow();
    row.present = m_core.QOMSQL.RunSql(m_core.ABSQMain, TQOMMySQLTools::ModeOpen,
                                       TemplateStore::SelectElementStatement(QString::fromLatin1(rowItem(item).name)));
    if (row.present) {
        row.content = Placeholders::ElementContentOf(m_core.ABSQMain);   // may raise: nothing is kept then
        row.empty = EmptyValueRules::Read(m_host.TemplatePath())[size_t(rowItem(item).index)];
    }
    row.read = m_running;
    return row.present ? &row.content : nullptr;
}

void TOutputCommands::FillRowItems()
{
    if (!commandActive())
        return;
    const bool fill = !showFieldNames();
    // A name that is no column gives the empty value, without a message.
    const ABSQuery &results = m_core.ABSQNames;
    const ExtraPlaceholders::Column rowColumn = [&results](const QString &name) {
        try {
            return results.HasField(name) ? results.FieldByName(name).AsString() : QString();
        } catch (const std::exception &) {
            return QString();
        }
    };
    for (int item = 0; item < TextElementCount; ++item) {
        // An element without a Textfields row keeps its parameter's previous value.
        const QString *content = elementContent(item);
        if (!content)
            continue;
        QString text = *content;
        if (fill) {
            const Placeholders::EmptyValues empty = m_elementRows[size_t(item)].empty;
            text = rowItem(item).title ? Placeholders::FillTitle(text) : m_extras.Fill(text, rowColumn, empty);
            if (EmptyValueRules::Vanished(*content, text) && !m_core.ABSQNames.IsEmpty()) {
                m_vanishedRows.insert(m_core.ABSQNames.RecNo());
                m_core.RvSys.StatusNote = EmptyValueRules::VanishedText(VanishedCertificates());
            }
        }
        m_core.RvPUrkunden.SetParam(QString::fromLatin1(rowItem(item).parameter), text);
    }
    if (m_qr.Drawn())
        m_core.RvPUrkunden.SetParam(UrkundeReport::QrCodeParameter,
                                    fill ? m_extras.Fill(m_qr.content.trimmed(), rowColumn) : m_qr.content.trimmed());
}
