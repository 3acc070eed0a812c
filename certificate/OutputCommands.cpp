#include "certificate/OutputCommands.h"

#include "certificate/CommandData.h"
#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputHost.h"
#include "certificate/PageLayout.h"
#include "certificate/Placeholders.h"
#include "certificate/UrkundeReport.h"
#include "certificate/Version.h"
#include "certificate/WebExport.h"
#include "store/ElementTable.h"
#include "store/Errors.h"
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

TOutputCommands::TOutputCommands(TDataCore &core, OutputHost &host, TCommandGate &gate)
    : m_core(core), m_host(host), m_gate(gate), m_data(core, CommandData::Purpose::Output)
{
    m_core.RvSys.OnBeforePrint = [this] { RvSysBeforePrint(); };
    m_core.RvConn.OnGetRow = [this] { RvConnGetRow(); };
    m_core.RvConn.OnNext = [this] { RvConnNext(); };
}

void TOutputCommands::BBUrkundeClick(int senderTag)
{
    m_gate.RunOrDefer([this, senderTag] { RunCommand(senderTag); });
}

bool TOutputCommands::commandActive() const
{
    const int tag = m_core.RvPUrkunden.Tag;
    return tag >= 100 && tag <= 999;
}

void TOutputCommands::RunCommand(int senderTag)
{
    if (m_running) {
        // Reached from a nested event loop of the running command: run after it.
        m_gate.Defer([this, senderTag] { RunCommand(senderTag); });
        return;
    }
    TCommandGate::Hold hold(m_gate);
    m_running = true;
    m_elementRows = {};
    // Read once: the status window keeps the main window usable while pages are made, and a
    // click on the check box then must not cut the run short or change its later pages.
    m_fieldNames = m_host.ShowFieldNames();

    // Template and results in print order, with the two optional columns added and
    // TagDD/JahrYY derived; a failure only counts as "not opened".
    if (!m_data.Open(m_host.TemplatePath(), m_host.ResultsPath())) {
        m_running = false;
        lb::showError(lb::programName(), OpenFailedText);
        return;
    }

    m_core.RvPUrkunden.Tag = senderTag;
    m_host.ProgressStart(m_core.ABSQNames.RecordCount());
    if (ReportOutputDevices *devices = m_core.RvSys.OutputDevices())
        devices->ResetCancel();
    try {
        PageLayout::ApplyTemplate(m_core);
        if (senderTag == TagPrint) {
            TRvSystem &sys = m_core.RvSys;
            sys.DefaultDest = m_host.ShowPrintPreview() ? TReportDest::rdPreview : TReportDest::rdPrinter;
            sys.SystemOptions = CommandOptions;
            sys.SelectPrinter(m_host.PrinterName());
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
}

void TOutputCommands::cleanUp()
{
    m_running = false;
    m_elementRows = {};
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
    if (m_core.RvPUrkunden.Tag == TagPrint)
        m_core.QOMSQL.RunSql(m_core.ABSQNames, TQOMMySQLTools::ModeOpen, RaceRecords::PrintOrderQuery);
}

void TOutputCommands::RvConnGetRow()
{
    const int tag = m_core.RvPUrkunden.Tag;
    if (tag == TagPrint)
        m_core.RvConn.DataRows = showFieldNames() ? 1 : m_core.ABSQNames.RecordCount();
    else if (tag == TagWebExport)
        m_core.RvConn.DataRows = 1;   // the export executes the report once per athlete
    else
        return;
    FillRowItems();
}

void TOutputCommands::RvConnNext()
{
    const int tag = m_core.RvPUrkunden.Tag;
    if (tag == TagPrint) {
        // "Abbrechen" while the pages are made: nothing has been printed yet.
        const ReportOutputDevices *devices = m_core.RvSys.OutputDevices();
        if (m_running && devices && devices->CancelRequested())
            throw ERunCancelled(0, m_core.ABSQNames.RecordCount());
        m_host.ProgressStep();
        if (!m_core.ABSQNames.Eof())
            m_core.ABSQNames.Next();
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
    if (row.present)
        row.content = Placeholders::ElementContentOf(m_core.ABSQMain);   // may raise: nothing is kept then
    row.read = m_running;
    return row.present ? &row.content : nullptr;
}

void TOutputCommands::FillRowItems()
{
    if (!commandActive())
        return;
    const bool fill = !showFieldNames();
    for (int item = 0; item < TextElementCount; ++item) {
        // An element without a Textfields row keeps its parameter's previous value.
        const QString *content = elementContent(item);
        if (!content)
            continue;
        QString text = *content;
        if (fill)
            text =
                rowItem(item).title ? Placeholders::FillTitle(text) : Placeholders::FillFromRow(text, m_core.ABSQNames);
        m_core.RvPUrkunden.SetParam(QString::fromLatin1(rowItem(item).parameter), text);
    }
}
