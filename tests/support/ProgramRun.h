#pragma once
// The built executable run as a script would run it: without a display, a Wayland socket or
// a runtime folder (as under cron), to its end within a minute.

#include <QString>
#include <QStringList>

namespace lbtest {

struct ProgramRun
{
    int exitCode = -1;   // -1: did not end, or crashed
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList &arguments);

}   // namespace lbtest
