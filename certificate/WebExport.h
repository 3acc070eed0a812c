#pragma once
// The web export: one PDF per athlete in the folder PDF and the results page index.htm,
// built from the web template page with its repeat markers.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class OutputHost;
class DataCore;
class TOutputCommands;

namespace WebExport {

// Runs the export after the shared opening (results on the first row in print order, page
// laid out, Tag 200 set). The output commands' report events fill each certificate, and they
// tell the rows of the run. Raises on errors; the caller runs the shared clean-up.
void Run(DataCore &core, OutputHost &host, TOutputCommands &commands);

// For tests: called when every PDF is in place and on the disk, just before index.htm is
// written, so a test can end the export there as a crash would.
void SetBeforePageHook(std::function<void()> hook);

}   // namespace WebExport
