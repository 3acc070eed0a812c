#pragma once
// The two output commands of the main window: the print run (Tag 100) and the web export
// (Tag 200), with the report events they answer.

#include "certificate/CommandData.h"
#include "certificate/ExtraPlaceholders.h"
#include "certificate/Placeholders.h"
#include "certificate/QrElement.h"
#include "store/ElementTable.h"

#include <QSet>
#include <QString>
#include <array>
#include <memory>

class OutputHost;
class TCommandGate;
class DataCore;
class SelectionRun;

class TOutputCommands
{
public:
    static constexpr int TagPrint = CommandData::TagPrint;
    static constexpr int TagWebExport = CommandData::TagWebExport;

    TOutputCommands(DataCore &core, OutputHost &host, TCommandGate &gate);

    // The print run (Tag 100) or web export (Tag 200) the windows ask for: runs now, or after
    // the running command or job has ended.
    void RunCommandOrDefer(int senderTag);

    // Runs the command at once; the job intake calls this from inside its own gated work.
    // Called while a command runs (from a nested event loop), it waits in the gate instead.
    // An error after the data are open is raised again after the clean-up.
    void RunCommand(int senderTag);

    // The print run (Tag 100) or web export (Tag 200) for the chosen rows only
    // (certificate/SelectionRun.h): now, or after the running command or job has ended. An
    // unknown start number or race, like any error, is raised (shown when it waited).
    void RunSelectionOrDefer(int senderTag, const std::shared_ptr<SelectionRun> &selection);
    void RunCommand(int senderTag, const std::shared_ptr<SelectionRun> &selection);

    // The rows the running command goes through: all of the results, or the chosen ones.
    int RowsInRun() const;
    bool RowInRun(int recNo) const;

    // Report events (bound to RvSys.OnBeforePrint, RvConn.OnGetRow, RvConn.OnNext).
    void RvSysBeforePrint();
    void RvConnGetRow();
    void RvConnNext();

    // Sets the ten report parameters for the current athlete (only while a command runs).
    void FillRowItems();

    // "[Prüfcode]" and "[Ergebnisseite]" of the running command (its template's secret).
    const ExtraPlaceholders &Extras() const { return m_extras; }
    // The certificates of the last (or running) command on which an element printed nothing
    // because of an empty value.
    int VanishedCertificates() const { return int(m_vanishedRows.size()); }

    // Whether a command is between opening its data and its clean-up.
    bool Running() const { return m_running; }

    static inline const QString &OpenFailedText = CommandData::NotOpenedText;

private:
    bool commandActive() const;
    void cleanUp();
    const QString *elementContent(int item);
    // CBShowFieldNames as it stood when the running command began (live outside a command).
    bool showFieldNames() const;
    void printDestination(SelectionRun *selection);
    // Fills the texts of every athlete of the run once and tells the host which characters
    // no installed font can draw.
    void checkGlyphs();
    // The results query on the first row of the run (after the chosen rows are found again).
    void moveToFirstRow();
    void moveToNextRow();

    // The Textfields rows of the running command, read once by its first FillRowItems: the
    // template does not change while a command runs, and reading ten rows for every one of
    // thousands of pages would take most of the run.
    struct ElementRow
    {
        bool read = false;
        bool present = false;
        QString content;
        Placeholders::EmptyValues empty = Placeholders::EmptyValues::EmptyText;
    };
    std::array<ElementRow, TextElementCount> m_elementRows;   // in the order of FillRowItems
    ExtraPlaceholders m_extras;
    QrElement m_qr;   // the QR code element of the running command's template

    DataCore &m_core;
    OutputHost &m_host;
    TCommandGate &m_gate;
    CommandData m_data;
    bool m_running = false;
    bool m_fieldNames = false;
    std::shared_ptr<SelectionRun> m_selection;   // the running command's chosen rows; none: all
    int m_selectionIndex = 0;                    // the chosen row the results query stands on
    bool m_documentOutput = false;               // the run hands its pages to m_selection
    QSet<int> m_vanishedRows;                    // result rows (RecNo) with an element gone empty
};
