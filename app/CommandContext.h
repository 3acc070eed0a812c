#pragma once
// What a command-line action works with: the parsed options, standard output for its results,
// standard error for progress and reasons, and the files the windows are set to use.

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

class CommandContext
{
public:
    CommandContext(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
        : Parser(parser), Out(out), Err(err)
    {}

    const QCommandLineParser &Parser;
    QTextStream &Out;   // results (summaries, lists of files written)
    QTextStream &Err;   // progress and the reason of a failure

    // The results file: --results when given, else the one the windows are set to (settings
    // group Files, value Results, with the windows' default).
    QString ResultsPath() const;
    // The template file: --template when given, else the configured one.
    QString TemplatePath() const;
    // The web export folder: --out when given, else the configured one.
    QString WebOutDir() const;
    // The template file and web export folder the windows are set to.
    static QString ConfiguredTemplatePath();
    static QString ConfiguredResultsPath();
    static QString ConfiguredWebOutDir();
    static QString ConfiguredResultsUrl();   // "Adresse der Ergebnisseite"
};

// Exit codes of a command-line run.
namespace CommandExit {
constexpr int Done = 0;          // the work was done
constexpr int NothingDone = 1;   // nothing was done; the reason is on standard error
constexpr int WrongUsage = 2;    // the options make no sense together or a value is wrong
}   // namespace CommandExit
