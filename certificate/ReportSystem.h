#pragma once
// The report system: where a run's recorded document goes (preview, printer or PDF file),
// the texts of the preview and status windows, and the printer selection by name.
//
// Preview, printer and status window are widgets; the windows register them with
// ReportSystem::SetOutputDevices. Without them, preview and printing do nothing.

#include "certificate/RecordedDocument.h"

#include <QString>
#include <vector>

class ReportSystem;

enum ReportSystemOption {
    soShowStatus = 0x1,
    soAllowPrintFromPreview = 0x2,
    soPreviewModal = 0x4
};
using ReportSystemOptions = int;

// A printer as the devices know it: the device name and, where known, its port.
struct PrinterEntry
{
    QString name;
    QString port;
};

// The widgets that show a document; the windows provide them (ui/).
class ReportOutputDevices
{
public:
    virtual ~ReportOutputDevices() = default;
    // Modal preview (caption TitlePreview, maximised, rulers in cm, zoom 82 %).
    virtual void Preview(const ReportDocument &document, ReportSystem &system) = 0;
    // Prints to the selected printer and returns how many pages went to it: all of them, or
    // those before "Abbrechen" in the status window. Raises EReportError on failure.
    virtual int Print(const ReportDocument &document, ReportSystem &system) = 0;
    // Status window: shown with a text ("Erzeuge Seite 3"); hidden with an empty text.
    virtual void Status(const QString &text, ReportSystem &system) = 0;
    // The installed printers, for the selection by name.
    virtual std::vector<PrinterEntry> Printers() const { return {}; }
    // "Abbrechen" in the status window: whether it was pressed since the last ResetCancel.
    // A long run asks after each certificate and stops.
    virtual bool CancelRequested() const { return false; }
    virtual void ResetCancel() {}
};

class ReportSystem
{
public:
    ReportSystemOptions SystemOptions = soShowStatus | soAllowPrintFromPreview | soPreviewModal;
    double UnitsFactor = 2.54;   // centimetres per inch

    QString TitlePreview = QStringLiteral("Lorbeerblatt");
    QString TitleStatus = QStringLiteral("Lorbeerblatt Status");
    QString TitlePrinter = QStringLiteral("Lorbeerblatt-Ausdruck");
    QString StatusFormat = QStringLiteral("Drucke Seite %p");
    QString GenerateFormat = QStringLiteral("Erzeuge Seite %p");
    // A second line of the status window while a run goes on (what the run noticed so far).
    QString StatusNote;

    // Printer selection by name: a name with " on " is compared, without regard to case,
    // with "device on port"; any other name must equal a device name. Returns whether a
    // printer matched; otherwise the selected printer stays.
    bool SelectPrinter(const QString &name);
    // The name rule on a given list: the index of the first printer that matches, or -1.
    // A port that is not known (empty) is left out: then the part before the last " on "
    // must equal the device name.
    static int MatchPrinter(const QString &name, const std::vector<PrinterEntry> &printers);
    QString PrinterName() const { return m_printerName; }

    void SetOutputDevices(ReportOutputDevices *devices) { m_devices = devices; }
    ReportOutputDevices *OutputDevices() const { return m_devices; }

private:
    QString m_printerName;
    ReportOutputDevices *m_devices = nullptr;
};
