#pragma once
// The command-line outputs of certificates: --pdf FILE (one document), --pdf-dir DIR (one
// file per athlete), --web-export [--out DIR] and --print [--printer NAME], each for every
// row or limited by --athlete and --race, with --template and --results for this run. They
// run the windows' own print run and web export, so the pages are the ones the windows make.

class CommandContext;

namespace CertificateCommand {

// Each returns the exit code (CommandExit in app/CommandContext.h).
int RunPdf(CommandContext &context);
int RunPdfDir(CommandContext &context);
int RunWebExport(CommandContext &context);
int RunPrint(CommandContext &context);

}   // namespace CertificateCommand
