#include "app/CommandLine.h"

#include "app/Application.h"
#include "app/CommandContext.h"
#include "app/ImportCommand.h"
#include "certificate/Version.h"
#include "store/Errors.h"
#include "store/UserMessages.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <vector>

namespace CommandLine {

namespace {

struct OptionRow
{
    QStringList names;
    QString description;
    QString valueName;   // empty: a switch
    QString action;      // the action option it belongs to; empty: any action may use it
};

struct ActionRow
{
    QString option;   // the option that asks for the action
    int (*run)(CommandContext &);
};

// Every option of the command line, in the order --help lists them.
const std::vector<OptionRow> &optionTable()
{
    static const std::vector<OptionRow> table = {
        {{QStringLiteral("import")},
         QStringLiteral("Ergebnisse aus einer CSV-, Text-, Excel- (.xlsx) oder OpenDocument-Datei (.ods) importieren."),
         QStringLiteral("DATEI"),
         QString()},
        {{QStringLiteral("replace")},
         QStringLiteral("Alle bisherigen Ergebnisse ersetzen (sonst werden die Zeilen hinzugefügt)."),
         QString(),
         QStringLiteral("import")},
        {{QStringLiteral("include-nonfinishers")},
         QStringLiteral("Auch Teilnehmer ohne Platz oder Zeit importieren (DNF, DSQ, DNS, ...)."),
         QString(),
         QStringLiteral("import")},
        {{QStringLiteral("event")},
         QStringLiteral("Wettkampf für alle Zeilen, in denen die Datei keinen nennt."),
         QStringLiteral("TEXT"),
         QStringLiteral("import")},
        {{QStringLiteral("place")},
         QStringLiteral("Ort für alle Zeilen, in denen die Datei keinen nennt."),
         QStringLiteral("TEXT"),
         QStringLiteral("import")},
        {{QStringLiteral("date")},
         QStringLiteral("Datum (TT.MM.JJJJ) für alle Zeilen, in denen die Datei keines nennt."),
         QStringLiteral("TT.MM.JJJJ"),
         QStringLiteral("import")},
        {{QStringLiteral("results")},
         QStringLiteral("Diese Ergebnisdatei (.abs) verwenden statt der eingestellten."),
         QStringLiteral("DB"),
         QString()},
    };
    return table;
}

// Every action, in the order they run when several are asked for.
const std::vector<ActionRow> &actionTable()
{
    static const std::vector<ActionRow> table = {
        {QStringLiteral("import"), &ImportCommand::Run},
    };
    return table;
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Without a display, or without one needed, a command-line run draws offscreen; a platform
// set from outside stays.
void chooseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's own notes (a missing runtime folder under cron, font fallbacks) are no concern of a
// script reading standard error; only its critical messages pass. QT_LOGGING_RULES set from
// outside shows everything.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int usageError(QTextStream &err, const QString &text)
{
    err << text << Qt::endl
        << QStringLiteral("Aufruf: %1 --help zeigt alle Optionen.").arg(lb::programName()) << Qt::endl;
    return CommandExit::WrongUsage;
}

int runActions(QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    if (!parser.positionalArguments().isEmpty())
        return usageError(err, QStringLiteral("Unbekanntes Argument: %1").arg(parser.positionalArguments().first()));
    for (const OptionRow &row : optionTable()) {
        if (!row.action.isEmpty() && parser.isSet(row.names.first()) && !parser.isSet(row.action))
            return usageError(
                err, QStringLiteral("%1 gilt nur zusammen mit %2.").arg(dashed(row.names.first()), dashed(row.action)));
    }
    CommandContext context(parser, out, err);
    bool anyAction = false;
    for (const ActionRow &action : actionTable()) {
        if (!parser.isSet(action.option))
            continue;
        anyAction = true;
        const int code = action.run(context);
        if (code != CommandExit::Done)
            return code;
    }
    if (!anyAction) {
        QStringList actions;
        for (const ActionRow &action : actionTable())
            actions << dashed(action.option);
        return usageError(err, QStringLiteral("Keine Aufgabe angegeben (%1).").arg(actions.join(QStringLiteral(", "))));
    }
    return CommandExit::Done;
}

}   // namespace

bool Wanted(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-v") == 0
            || std::strcmp(arg, "-?") == 0)
            return true;
    }
    return false;
}

int Run(int argc, char **argv)
{
    chooseOffscreenPlatform();
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qInstallMessageHandler(quietQtMessages);
    QGuiApplication app(argc, argv);
    const QString programName = ProgramNameFromExecutable();
    lb::setProgramName(programName);
    QCoreApplication::setOrganizationName(QStringLiteral("QOM"));
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setApplicationVersion(VersionText());
    InstallGermanQtTexts(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Urkunden für Laufveranstaltungen. Ohne Optionen öffnet sich das Programmfenster; mit Optionen "
                       "arbeitet es ohne Fenster und endet mit 0 (erledigt), 1 (nichts getan, Grund auf der "
                       "Fehlerausgabe) oder 2 (falscher Aufruf)."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    for (const OptionRow &row : optionTable()) {
        parser.addOption(row.valueName.isEmpty() ? QCommandLineOption(row.names, row.description)
                                                 : QCommandLineOption(row.names, row.description, row.valueName));
    }
    if (!parser.parse(app.arguments()))
        return usageError(err, parser.errorText());
    if (parser.isSet(help)) {
        out << parser.helpText();
        return CommandExit::Done;
    }
    if (parser.isSet(version)) {
        out << programName << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return CommandExit::Done;
    }

    // A message a core step shows goes to standard error and takes its default answer.
    lb::setMessagePresenter({});
    try {
        return runActions(parser, out, err);
    } catch (const ELorbeerblatt &error) {
        err << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        err << QString::fromLocal8Bit(error.what()) << Qt::endl;
    }
    return CommandExit::NothingDone;
}

}   // namespace CommandLine
