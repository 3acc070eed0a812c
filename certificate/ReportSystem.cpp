/*
 * Chooses a printer by name from the list the output devices report. The matching rule is static
 * and works on any list, so it needs no devices.
 */
#include "certificate/ReportSystem.h"

int ReportSystem::MatchPrinter(const QString &name, const std::vector<PrinterEntry> &printers)
{
    if (name.isEmpty())
        return -1;
    static const QString on = QStringLiteral(" on ");
    const bool withPort = name.contains(on, Qt::CaseInsensitive);
    for (size_t i = 0; i < printers.size(); ++i) {
        const PrinterEntry &printer = printers[i];
        if (!withPort) {
            if (printer.name == name)
                return int(i);
        } else if (!printer.port.isEmpty()) {
            // The name may be just a part of the full text: "Laser on LPT1" matches "Laser on
            // LPT1:".
            if ((printer.name + on + printer.port).contains(name, Qt::CaseInsensitive))
                return int(i);
        } else {
            // Cuts at the last " on ", so "Print on Demand on LPT1" leaves "Print on Demand".
            const QString device = name.left(name.lastIndexOf(on, -1, Qt::CaseInsensitive));
            if (device.compare(printer.name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
    }
    return -1;
}

bool ReportSystem::SelectPrinter(const QString &name)
{
    // Without devices the list is empty and nothing matches.
    const std::vector<PrinterEntry> printers = m_devices ? m_devices->Printers() : std::vector<PrinterEntry>();
    const int index = MatchPrinter(name, printers);
    if (index < 0)
        return false;
    m_printerName = printers[size_t(index)].name;
    return true;
}
