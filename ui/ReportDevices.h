#pragma once
// The output devices of the certificate runs: the preview, printing through QPrinter to the
// printer chosen by name, and the status window with its "Abbrechen". The data module
// registers one instance (ReportSystem::SetOutputDevices).

#include "certificate/RecordedDocument.h"
#include "certificate/ReportSystem.h"
#include "ui/ReportStatusWindow.h"

#include <QPointer>

class QPrinter;
class QWidget;

class ReportDevices : public ReportOutputDevices
{
public:
    explicit ReportDevices(QWidget *parent = nullptr);
    ~ReportDevices() override;

    void Preview(const ReportDocument &document, ReportSystem &system) override;
    int Print(const ReportDocument &document, ReportSystem &system) override;
    // Prints the document on a printer that is set up already (the preview's print dialog
    // chose it and the pages). Returns the pages printed: all, or those before "Abbrechen".
    // Raises EReportError.
    virtual int PrintOn(QPrinter &printer, const ReportDocument &document, ReportSystem &system);
    void Status(const QString &text, ReportSystem &system) override;
    std::vector<PrinterEntry> Printers() const override;
    bool CancelRequested() const override;
    void ResetCancel() override;

    // The status window (created on first use); nullptr before.
    ReportStatusWindow *StatusWindow() const { return m_status; }

private:
    QWidget *m_parent;
    QPointer<ReportStatusWindow> m_status;
};
