/*
 * Decides whether a start is a command-line run, and if so parses the options and does the one
 * action asked for. Run sets up the environment and the application object first, fills the parser
 * from optionTable, answers help and version, and leaves the rest to runActions. That checks the
 * combination of options against both tables and calls the function of the matching ActionRow with
 * a CommandContext. Exceptions derived from std::exception, and ELorbeerblatt, end in Run as a
 * line on standard error and an exit code.
 */
#include "app/CommandLine.h"

#include "app/Application.h"
#include "app/CertificateCommand.h"
#include "app/CommandContext.h"
#include "app/ImportCommand.h"
#include "app/ServeCommand.h"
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
    // The first name is the one used for the checks and in the error texts, so it should be the
    // long form.
    QStringList names;
    QString description;
    QString valueName;     // empty: a switch
    QStringList actions;   // the action options it belongs to; empty: any action may use it
};

struct ActionRow
{
    // Must also be a name in optionTable: the parser knows only the options added from there, and
    // for an unknown name isSet warns and returns false.
    QString option;   // the option that asks for the action
    int (*run)(CommandContext &);
};

// The actions that write or print certificates, for the options they share.
const QStringList &certificateActions()
{
    // Built on the first call. optionTable copies the list into its rows, so a new certificate
    // action has to be added here to accept the shared options.
    static const QStringList actions = {QStringLiteral("pdf"), QStringLiteral("pdf-dir"), QStringLiteral("web-export"),
                                        QStringLiteral("print")};
    return actions;
}

// Every option of the command line, in the order --help lists them.
const std::vector<OptionRow> &optionTable()
{
    const QStringList import = {QStringLiteral("import")};
    // A new option needs only a row here to be parsed, listed in the help and checked against its
    // actions; the code that uses it reads it from the parser by name. Options that are actions
    // themselves have an empty last field, as has --results, which any action may use.
    static const std::vector<OptionRow> table = {
        {{QStringLiteral("import")},
         QStringLiteral("Ergebnisse aus einer CSV-, Text-, Excel- (.xlsx) oder OpenDocument-Datei (.ods) importieren."),
         QStringLiteral("DATEI"),
         {}},
        {{QStringLiteral("replace")},
         QStringLiteral("Alle bisherigen Ergebnisse ersetzen (sonst werden die Zeilen hinzugefügt)."),
         QString(),
         import},
        {{QStringLiteral("include-nonfinishers")},
         QStringLiteral("Auch Teilnehmer ohne Platz oder Zeit importieren (DNF, DSQ, DNS, ...)."),
         QString(),
         import},
        {{QStringLiteral("event")},
         QStringLiteral("Wettkampf für alle Zeilen, in denen die Datei keinen nennt."),
         QStringLiteral("TEXT"),
         import},
        {{QStringLiteral("place")},
         QStringLiteral("Ort für alle Zeilen, in denen die Datei keinen nennt."),
         QStringLiteral("TEXT"),
         import},
        {{QStringLiteral("date")},
         QStringLiteral("Datum (TT.MM.JJJJ) für alle Zeilen, in denen die Datei keines nennt."),
         QStringLiteral("TT.MM.JJJJ"),
         import},
        {{QStringLiteral("map")},
         QStringLiteral("Spalte der Datei einem Feld zuordnen (FELD: Spaltenname von RaceRecords, Geschlecht oder "
                        "Jahrgang) oder mit „-“ auslassen; mehrfach möglich."),
         QStringLiteral("KOPF=FELD"),
         import},
        {{QStringLiteral("dry-run")},
         QStringLiteral(
             "Nur zeigen, wie importiert würde (Zuordnung, erste Zeilen, Zusammenfassung); nichts schreiben."),
         QString(),
         import},
        {{QStringLiteral("ak-as-text")},
         QStringLiteral("Altersklasse als ganzen Text der Datei übernehmen statt nur das Kürzel (M35, WU18, ...)."),
         QString(),
         import},
        {{QStringLiteral("age-classes")},
         QStringLiteral("Altersklassen aus Jahrgang und Geschlecht berechnen, wo die Datei keine nennt."),
         QString(),
         import},
        {{QStringLiteral("age-class-table")},
         QStringLiteral("Altersklassen aus dieser Datei (Zeilen Code;Geschlecht;von;bis) statt der eingestellten."),
         QStringLiteral("DATEI"),
         import},
        {{QStringLiteral("age-class-places")},
         QStringLiteral("AK-Plätze aus den Plätzen berechnen, je Lauf und Altersklasse."),
         QString(),
         import},
        {{QStringLiteral("places-from-time")},
         QStringLiteral("Plätze aus den Zeiten berechnen, je Lauf (gleiche Zeit, gleicher Platz)."),
         QString(),
         import},
        {{QStringLiteral("pdf")},
         QStringLiteral("Die Urkunden in ein PDF-Dokument schreiben."),
         QStringLiteral("DATEI"),
         {}},
        {{QStringLiteral("pdf-dir")},
         QStringLiteral("Jede Urkunde als eigenes PDF in diesen Ordner schreiben (Dateinamen wie beim Web-Export)."),
         QStringLiteral("ORDNER"),
         {}},
        {{QStringLiteral("pdfa")},
         QStringLiteral("Die PDF-Dateien als PDF/A-1b für die Archivierung schreiben."),
         QString(),
         {QStringLiteral("pdf"), QStringLiteral("pdf-dir")}},
        {{QStringLiteral("web-export")},
         QStringLiteral("Den Web-Export ausführen: index.htm und ein PDF je Teilnehmer."),
         QString(),
         {}},
        {{QStringLiteral("out")},
         QStringLiteral("Ordner des Web-Exports statt des eingestellten."),
         QStringLiteral("ORDNER"),
         {QStringLiteral("web-export")}},
        {{QStringLiteral("print")}, QStringLiteral("Die Urkunden drucken, ohne Vorschau."), QString(), {}},
        {{QStringLiteral("printer")},
         QStringLiteral("Auf diesem Drucker drucken statt auf dem Standarddrucker des Systems."),
         QStringLiteral("NAME"),
         {QStringLiteral("print"), QStringLiteral("serve")}},
        {{QStringLiteral("athlete")},
         QStringLiteral("Nur die Urkunden dieser Startnummer (AthleteID); mehrfach möglich."),
         QStringLiteral("ID"),
         certificateActions()},
        {{QStringLiteral("race")},
         QStringLiteral("Nur die Urkunden dieses Laufs; mehrfach möglich."),
         QStringLiteral("LAUF"),
         certificateActions()},
        {{QStringLiteral("template")},
         QStringLiteral("Diese Urkundenvorlage (.abs) verwenden statt der eingestellten."),
         QStringLiteral("DATEI"),
         certificateActions() + QStringList {QStringLiteral("serve")}},
        {{QStringLiteral("results")},
         QStringLiteral("Diese Ergebnisdatei (.abs) verwenden statt der eingestellten."),
         QStringLiteral("DB"),
         {}},
        {{QStringLiteral("serve")},
         QStringLiteral("Den Urkunden-Server starten: Läufer holen ihre Urkunden im WLAN auf dem Handy; endet mit "
                        "Strg+C (SIGINT) oder SIGTERM."),
         QString(),
         {}},
        {{QStringLiteral("port")},
         QStringLiteral("Port des Urkunden-Servers (sonst der eingestellte, 8080)."),
         QStringLiteral("PORT"),
         {QStringLiteral("serve")}},
        {{QStringLiteral("bind")},
         QStringLiteral("Nur auf dieser IP-Adresse lauschen (sonst auf allen)."),
         QStringLiteral("ADRESSE"),
         {QStringLiteral("serve")}},
    };
    return table;
}

// Every action; a run does one of them.
const std::vector<ActionRow> &actionTable()
{
    // The order here is also the order in which the error texts name the actions.
    static const std::vector<ActionRow> table = {
        {QStringLiteral("import"), &ImportCommand::Run},
        {QStringLiteral("pdf"), &CertificateCommand::RunPdf},
        {QStringLiteral("pdf-dir"), &CertificateCommand::RunPdfDir},
        {QStringLiteral("web-export"), &CertificateCommand::RunWebExport},
        {QStringLiteral("print"), &CertificateCommand::RunPrint},
        {QStringLiteral("serve"), &ServeCommand::Run},
    };
    return table;
}

QString dashed(const QString &name)
{
    // One letter takes one dash, a longer name two: "h" becomes "-h" and "pdf" becomes "--pdf".
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Without a display, or without one needed, a command-line run draws offscreen; a platform
// set from outside stays.
void chooseOffscreenPlatform()
{
    // Has an effect only before the QGuiApplication is created, as Qt chooses its platform plugin
    // in that constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's own notes (a missing runtime folder under cron, font fallbacks) are no concern of a
// script reading standard error; only its critical messages pass. QT_LOGGING_RULES set from
// outside shows everything.
void quietQtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug, info and warning messages are dropped. After a fatal message Qt still ends the
    // process once this handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int usageError(QTextStream &err, const QString &text)
{
    // Returns the exit code, so that a caller can report and leave in one statement.
    err << text << Qt::endl
        << QStringLiteral("Aufruf: %1 --help zeigt alle Optionen.").arg(lb::programName()) << Qt::endl;
    return CommandExit::WrongUsage;
}

// "--a", "--a oder --b", "--a, --b oder --c".
QString dashedList(const QStringList &names)
{
    QStringList dashedNames;
    for (const QString &name : names)
        dashedNames << dashed(name);
    // takeLast needs a list that is not empty, which each caller makes sure of. {"pdf", "print",
    // "serve"} leaves two names to join with a comma and gives "--pdf, --print oder --serve";
    // {"pdf"} gives just "--pdf".
    const QString last = dashedNames.takeLast();
    return dashedNames.isEmpty() ? last : dashedNames.join(QStringLiteral(", ")) + QStringLiteral(" oder ") + last;
}

// False for an empty list, so a caller for whom "no names" means "no restriction" has to test for
// that first.
bool anySet(const QCommandLineParser &parser, const QStringList &names)
{
    for (const QString &name : names)
        if (parser.isSet(name))
            return true;
    return false;
}

// The checks run from the most specific complaint to the most general one, and the first that
// fails ends the run. No action is started until all of them have passed.
int runActions(QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    // Values belong to their options, so a word left over is a mistake, such as a file name after
    // a switch that takes none.
    if (!parser.positionalArguments().isEmpty())
        return usageError(err, QStringLiteral("Unbekanntes Argument: %1").arg(parser.positionalArguments().first()));
    QStringList asked;
    for (const ActionRow &action : actionTable())
        if (parser.isSet(action.option))
            asked << action.option;
    // dashedList joins the last name with "oder"; this sentence needs "und", hence the
    // replacement: --pdf together with --print reads "--pdf und --print können nicht ...".
    if (asked.size() > 1)
        return usageError(err,
                          QStringLiteral("%1 können nicht zusammen angegeben werden; bitte eine Aufgabe je Aufruf.")
                              .arg(dashedList(asked).replace(QStringLiteral(" oder "), QStringLiteral(" und "))));
    for (const OptionRow &row : optionTable()) {
        // One of the listed actions is enough. With --print --pdfa, the row of pdfa lists pdf and
        // pdf-dir, neither is set, and the text is "--pdfa gilt nur zusammen mit --pdf oder
        // --pdf-dir."
        if (!row.actions.isEmpty() && parser.isSet(row.names.first()) && !anySet(parser, row.actions))
            return usageError(
                err,
                QStringLiteral("%1 gilt nur zusammen mit %2.").arg(dashed(row.names.first()), dashedList(row.actions)));
    }
    // Comes after the check above so that --replace alone is told that it needs --import, which
    // says more than "no action". --results alone has no such restriction and ends here.
    if (asked.isEmpty()) {
        QStringList actions;
        for (const ActionRow &action : actionTable())
            actions << action.option;
        return usageError(err, QStringLiteral("Keine Aufgabe angegeben (%1).").arg(dashedList(actions)));
    }
    CommandContext context(parser, out, err);
    // asked was filled from this same table and holds exactly one name by now, so a row matches;
    // the return after the loop only completes the function.
    for (const ActionRow &action : actionTable())
        if (action.option == asked.first())
            return action.run(context);
    return CommandExit::WrongUsage;
}

}   // namespace

bool Wanted(int argc, char **argv)
{
    // Starts at 1 to skip the program's own name. The position does not matter: one matching
    // argument anywhere makes it a command-line run.
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0 || std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "-v") == 0
            || std::strcmp(arg, "-?") == 0)
            return true;
    }
    return false;
}

// The order of the setup matters: platform and message handler come before the application object,
// whose constructor already uses them, and the program name comes after it, because the
// executable's path is asked from the application.
int Run(int argc, char **argv)
{
    chooseOffscreenPlatform();
    // Installed ahead of the application object, so that messages from its startup are filtered as
    // well.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qInstallMessageHandler(quietQtMessages);
    // A QGuiApplication, not the Application class of the windows: fonts and drawing are
    // available, but there are no widgets, and no event delivery that shows errors.
    QGuiApplication app(argc, argv);
    const QString programName = ProgramNameFromExecutable();
    lb::setProgramName(programName);
    QCoreApplication::setOrganizationName(QStringLiteral("QOM"));
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setApplicationVersion(VersionText());
    InstallGermanQtTexts(app);

    // Both streams buffer their text; Qt::endl writes it out, so progress lines appear while the
    // work goes on.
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
        // The value name makes the difference for the parser: with one the option demands a value,
        // without one it is a switch, and giving it a value is a parse error.
        parser.addOption(row.valueName.isEmpty() ? QCommandLineOption(row.names, row.description)
                                                 : QCommandLineOption(row.names, row.description, row.valueName));
    }
    // parse only reports a failure, whereas process would print the text and end the program
    // itself; this way the message and exit code 2 stay under control here.
    if (!parser.parse(app.arguments()))
        return usageError(err, parser.errorText());
    // Help and version win over everything else: "--help --pdf x.pdf" prints the help and writes
    // no file, and options that do not fit together are not complained about.
    if (parser.isSet(help)) {
        // Without a Qt::endl the text may stay in the buffer until out is destroyed on return,
        // which flushes it.
        out << parser.helpText();
        return CommandExit::Done;
    }
    if (parser.isSet(version)) {
        out << programName << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
        return CommandExit::Done;
    }

    // A message a core step shows goes to standard error and takes its default answer.
    lb::setMessagePresenter({});
    // By the time a handler runs, the objects of the action are already destroyed, so a presenter
    // it had installed has been put back.
    try {
        return runActions(parser, out, err);
    } catch (const ELorbeerblatt &error) {
        err << error.message() << Qt::endl;
    } catch (const std::exception &error) {
        // what() returns plain bytes, taken here as text in the local encoding.
        err << QString::fromLocal8Bit(error.what()) << Qt::endl;
    }
    // Reached only after one of the handlers above; the normal path returns the action's own exit
    // code.
    return CommandExit::NothingDone;
}

}   // namespace CommandLine
