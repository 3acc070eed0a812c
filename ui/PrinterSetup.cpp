/*
 * Looks for a printer in three steps, the named one, the default one, then the first available,
 * and sets up the caller's QPrinter with it.
 */
#include "ui/PrinterSetup.h"

#include "certificate/ReportSystem.h"
#include "store/Errors.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace PrinterSetup {

void SetUp(QPrinter &printer, const ReportSystem &system)
{
    QPrinterInfo info;
    if (!system.PrinterName().isEmpty())
        info = QPrinterInfo::printerInfo(system.PrinterName());
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty())
            info = all.first();
    }
    // Thrown before the caller's printer is changed in any way.
    if (info.isNull())
        throw EReportError(QStringLiteral("Es ist kein Drucker eingerichtet."));
    printer.setPrinterName(info.printerName());
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setDocName(system.TitlePrinter);
    printer.setColorMode(QPrinter::Color);
    // Full page with zero margins puts the origin at the sheet's corner, not at the printable
    // area's.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

}   // namespace PrinterSetup
