#pragma once
// The command-line import: --import FILE with its options, the summary on standard output.

class CommandContext;

namespace ImportCommand {

// Imports the file of --import into the results file; returns the exit code.
int Run(CommandContext &context);

}   // namespace ImportCommand
