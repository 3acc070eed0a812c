#include "app/ImportCommand.h"

#include "app/CommandContext.h"
#include "store/ResultsImport.h"

namespace ImportCommand {

int Run(CommandContext &context)
{
    const QCommandLineParser &parser = context.Parser;
    ImportOptions options;
    options.file = parser.value(QStringLiteral("import"));
    options.replace = parser.isSet(QStringLiteral("replace"));
    options.includeNonFinishers = parser.isSet(QStringLiteral("include-nonfinishers"));
    options.wettkampf = parser.value(QStringLiteral("event"));
    options.ort = parser.value(QStringLiteral("place"));
    options.datum = parser.value(QStringLiteral("date"));
    if (!ResultsImport::ValidEventDate(options.datum)) {
        context.Err << QStringLiteral("--date: „%1“ ist kein Datum der Form TT.MM.JJJJ.").arg(options.datum)
                    << Qt::endl;
        return CommandExit::WrongUsage;
    }

    const ImportSummary summary = ResultsImport::Import(options, context.ResultsPath());
    if (!summary.Ok()) {
        context.Err << summary.error << Qt::endl;
        return CommandExit::NothingDone;
    }
    context.Out << summary.Text() << Qt::endl;
    // Every row that could not be used, for the log of an unattended run.
    for (const ImportProblem &problem : summary.problems)
        context.Err << QStringLiteral("Zeile %1: %2").arg(problem.line).arg(problem.reason) << Qt::endl;
    return CommandExit::Done;
}

}   // namespace ImportCommand
