#pragma once
// The two output commands of the main window: the print run (Tag 100) and the web export
// (Tag 200), with the report events they answer.

#include <QString>

class OutputHost;
class TCommandGate;
class TDataCore;

class TOutputCommands
{
public:
    static constexpr int TagPrint = 100;
    static constexpr int TagWebExport = 200;

    TOutputCommands(TDataCore &core, OutputHost &host, TCommandGate &gate);

    // The command handler for a click (sender's Tag): runs now, or after the running
    // command or job has ended.
    void BBUrkundeClick(int senderTag);

    // Runs the command at once; the job intake calls this from inside its own gated work.
    void RunCommand(int senderTag);

    // Report events (bound to RvSys.OnBeforePrint, RvConn.OnGetRow, RvConn.OnNext).
    void RvSysBeforePrint();
    void RvConnGetRow();
    void RvConnNext();

    // Sets the ten report parameters for the current athlete (only while a command runs).
    void FillRowItems();

private:
    TDataCore &m_core;
    OutputHost &m_host;
    TCommandGate &m_gate;
};
