#pragma once
// The two certificate outputs of the program: the print run (preview, printer, or the pages
// handed back for PDF files) and the web export. A run opens the data once, reads the
// template into a value and the results into rows in print order, and makes every page with
// certificatePage (certificate/CertificatePage.h).

#include "certificate/CommandData.h"
#include "certificate/OutputKind.h"
#include "certificate/RecordedDocument.h"
#include "store/ResultRow.h"

#include <QString>
#include <memory>

class OutputHost;
class CommandGate;
class DataCore;
class SelectionRun;
class PdfRenderer;
class PdfThreads;
struct CertificateTemplate;

class OutputCommands
{
public:
    OutputCommands(DataCore &core, OutputHost &host, CommandGate &gate);
    ~OutputCommands();   // waits for the web export's threads to end

    // The output the windows ask for: runs now, or after the running command or job has ended.
    void RunCommandOrDefer(OutputKind kind);

    // Runs the output at once; the job intake calls this from inside its own gated work.
    // Called while a command runs (from a nested event loop), it waits in the gate instead.
    // An error is raised after the clean-up; "Abbrechen" ends the run quietly, the host is
    // told how far it came.
    void RunCommand(OutputKind kind);

    // The output for the chosen rows only (certificate/SelectionRun.h): now, or after the
    // running command or job has ended. An unknown start number or race, like any error, is
    // raised (shown when it waited).
    void RunSelectionOrDefer(OutputKind kind, const std::shared_ptr<SelectionRun> &selection);
    void RunCommand(OutputKind kind, const std::shared_ptr<SelectionRun> &selection);

    // The certificates of the last (or running) command on which an element printed nothing
    // because of an empty value.
    int VanishedCertificates() const { return m_vanished; }

    // Whether a command is between opening its data and its clean-up.
    bool Running() const { return m_running; }

    static inline const QString &OpenFailedText = CommandData::NotOpenedText;

private:
    void run(OutputKind kind, const std::shared_ptr<SelectionRun> &selection);
    // Fills the texts of every athlete of the run once and tells the host which characters
    // no installed font can draw; the run goes on.
    void checkGlyphs(const CertificateTemplate &certificate, const ResultRows &rows, const std::vector<int> &inRun);
    // The PDF information of a certificate document: a fresh identifier each time.
    PdfRenderer documentInfo();

    DataCore &m_core;
    OutputHost &m_host;
    CommandGate &m_gate;
    CommandData m_data;
    bool m_running = false;
    int m_vanished = 0;
    // The web export's threads, made at the first one and kept: a later export finds their
    // fonts ready, and an export does not wait for them to end.
    std::unique_ptr<PdfThreads> m_pdfThreads;
};
