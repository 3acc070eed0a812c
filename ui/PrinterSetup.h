#pragma once
// The printer a certificate run prints on, set up the one way the printer output and the
// preview's "Drucken" both use.

class QPrinter;
class ReportSystem;

namespace PrinterSetup {

// The named printer (the default printer when the name is empty or unknown), job title, A4,
// the full sheet at 100 %. Raises EReportError when no printer is installed.
void SetUp(QPrinter &printer, const ReportSystem &system);

}   // namespace PrinterSetup
