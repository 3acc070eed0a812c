#include "ui/ReportDevices.h"

#include "certificate/PageRenderer.h"
#include "store/Errors.h"
#include "store/UserMessages.h"
#include "ui/PrinterSetup.h"
#include "ui/ReportPreview.h"
#include "ui/ReportStatusWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

ReportDevices::ReportDevices(QWidget *parent) : m_parent(parent)
{}

ReportDevices::~ReportDevices()
{
    delete m_status.data();
}

std::vector<PrinterEntry> ReportDevices::Printers() const
{
    // CUPS gives no port in the Windows sense; the name rule then leaves the port out.
    std::vector<PrinterEntry> printers;
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        printers.push_back({name, QString()});
    return printers;
}

void ReportDevices::Status(const QString &text, ReportSystem &system)
{
    if (!m_status) {
        if (text.isEmpty())
            return;
        m_status = new ReportStatusWindow(m_parent);
    }
    m_status->SetStatus(system.TitleStatus,
                        text.isEmpty() || system.StatusNote.isEmpty() ? text
                                                                      : text + QLatin1Char('\n') + system.StatusNote);
}

bool ReportDevices::CancelRequested() const
{
    return m_status && m_status->CancelRequested();
}

void ReportDevices::ResetCancel()
{
    if (m_status)
        m_status->ResetCancel();
}

void ReportDevices::Preview(const ReportDocument &document, ReportSystem &system)
{
    ReportPreview preview(
        document, system,
        [this, &document, &system](QPrinter &printer, const std::vector<int> &pages) {
            ResetCancel();
            ReportDocument chosen;
            for (const int page : pages)
                chosen.pages.push_back(document.pages[size_t(page)]);
            // Stopped by the user, the pages before are printed and the preview stays.
            try {
                PrintOn(printer, chosen, system);
            } catch (const ELorbeerblatt &error) {
                lb::showStandardError(error.message());
            }
        },
        m_parent);
    // The recorded pages live only as long as this call, so the preview always waits here
    // until it is closed; without soPreviewModal the other windows stay usable meanwhile
    // (QDialog::exec would make it modal in any case).
    if (system.SystemOptions & soPreviewModal) {
        preview.exec();
        return;
    }
    preview.setModal(false);
    QEventLoop loop;
    QObject::connect(&preview, &QDialog::finished, &loop, &QEventLoop::quit);
    preview.show();
    loop.exec();
}

int ReportDevices::Print(const ReportDocument &document, ReportSystem &system)
{
    QPrinter printer(QPrinter::HighResolution);
    PrinterSetup::SetUp(printer, system);
    return PrintOn(printer, document, system);
}

int ReportDevices::PrintOn(QPrinter &printer, const ReportDocument &document, ReportSystem &system)
{
    const bool showStatus = system.SystemOptions & soShowStatus;
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(
            QStringLiteral("Der Drucker \"%1\" kann nicht angesprochen werden.").arg(printer.printerName()));
    // Full page at 100 %: the painter's origin is the sheet's corner, one inch is the
    // printer's resolution.
    const double dpi = printer.resolution();
    PageRenderer renderer;
    for (size_t i = 0; i < document.pages.size(); ++i) {
        if (showStatus)
            Status(system.StatusFormat.isEmpty()
                       ? QString()
                       : QString(system.StatusFormat).replace(QStringLiteral("%p"), QString::number(i + 1)),
                   system);
        QApplication::processEvents();
        if (CancelRequested()) {
            // Stopped after the page in work: the pages before it go to the printer as one
            // job; a job without a page is dropped.
            if (i == 0)
                printer.abort();
            painter.end();
            if (showStatus)
                Status(QString(), system);
            return int(i);
        }
        if (i > 0 && !printer.newPage()) {
            painter.end();
            if (showStatus)
                Status(QString(), system);
            throw EReportError(QStringLiteral("Der Druck auf \"%1\" ist fehlgeschlagen.").arg(printer.printerName()));
        }
        renderer.Draw(painter, document.pages[i], dpi);
    }
    const bool ok = painter.end();
    if (showStatus)
        Status(QString(), system);
    if (!ok || printer.printerState() == QPrinter::Error)
        throw EReportError(QStringLiteral("Der Druck auf \"%1\" ist fehlgeschlagen.").arg(printer.printerName()));
    return int(document.pages.size());
}
