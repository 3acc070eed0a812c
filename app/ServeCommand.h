#pragma once
// --serve: the finish-line server without any window, until SIGINT or SIGTERM. It serves the
// configured files (or --template / --results), sees every change to them at the next
// request, and prints the kiosk's certificates on --printer or the system's default printer.

class CommandContext;

namespace ServeCommand {

int Run(CommandContext &context);

// Ends a running Run as SIGTERM would (for tests that run it inside their own process).
void RequestStop();

}   // namespace ServeCommand
