/*
 * Turns the parsed command line into an ImportOptions, runs the import and prints the result. Run
 * checks the date, the --map values and the age class table before it calls ResultsImport::Import,
 * so a bad argument ends the command before the import begins. The helpers return false with a
 * reason, which Run sends to the error stream. The exit codes tell a malformed argument
 * (WrongUsage) from a table or an import that failed (NothingDone); rows that could not be used
 * are listed as errors but still end in Done.
 */
#include "app/ImportCommand.h"

#include "app/CommandContext.h"
#include "store/AgeClassTable.h"
#include "store/ColumnMapping.h"
#include "store/ImportDryRun.h"
#include "store/ResultsImport.h"

#include <QFile>

namespace ImportCommand {

namespace {

// "HEADER=FIELD" or "HEADER=-" of --map; false with a reason when the value does not read.
bool readMapping(const QString &value, std::pair<QString, ImportField> &mapping, QString &reason)
{
    // Split at the last equals sign, so a header may contain one itself: "A=B=Ort" gives the
    // header "A=B" and the field "Ort". A missing sign (-1) or one in first place (0) leaves both
    // parts empty, which is refused below.
    const qsizetype equals = value.lastIndexOf(u'=');
    const QString header = equals > 0 ? value.left(equals).trimmed() : QString();
    const QString field = equals > 0 ? value.mid(equals + 1).trimmed() : QString();
    if (header.isEmpty() || field.isEmpty()) {
        reason = QStringLiteral("--map: „%1“ hat nicht die Form KOPF=FELD oder KOPF=-.").arg(value);
        return false;
    }
    mapping.first = header;
    // The dash has to return here: coming from FromColumnName, None means an unknown field name
    // and is refused.
    if (field == QLatin1String("-")) {
        mapping.second = ImportField::None;
        return true;
    }
    mapping.second = ImportFields::FromColumnName(field);
    if (mapping.second == ImportField::None) {
        QStringList fields;
        for (int f = 0; f < ImportFieldCount; ++f)
            fields << ImportFields::ColumnName(ImportFields::AtIndex(f));
        reason = QStringLiteral("--map: „%1“ ist kein Feld; möglich sind %2 oder „-“ zum Auslassen.")
                     .arg(field, fields.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool readAgeClassTable(const QString &path, AgeClassTable &table, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = QStringLiteral("--age-class-table: Die Datei „%1“ kann nicht gelesen werden: %2")
                     .arg(path, file.errorString());
        return false;
    }
    QString error;
    table = AgeClassTable::Parse(QString::fromUtf8(file.readAll()), &error);
    // An empty table is what marks the failure; the parser's text only serves to say why.
    if (table.Empty()) {
        reason = QStringLiteral("--age-class-table: ") + error;
        return false;
    }
    return true;
}

void printDryRun(QTextStream &out, const ImportSummary &summary)
{
    out << QStringLiteral("Zuordnung (Spalte der Datei → Feld):") << Qt::endl;
    for (const ImportColumnUse &use : summary.columns)
        out << QStringLiteral("  %1 → %2").arg(use.header, ImportFields::ColumnName(use.field)) << Qt::endl;
    out << QStringLiteral("Die ersten %1 Zeilen, wie sie gespeichert würden:").arg(summary.firstRows.size())
        << Qt::endl;
    QStringList names;
    // The heads run over StoredFieldCount because the rows show what would be stored; the list of
    // names for --map runs over ImportFieldCount instead.
    for (int f = 0; f < StoredFieldCount; ++f)
        names << ImportFields::ColumnName(ImportFields::AtIndex(f));
    out << QStringLiteral("  ") << names.join(u';') << Qt::endl;
    for (const QStringList &row : summary.firstRows)
        out << QStringLiteral("  ") << row.join(u';') << Qt::endl;
}

}   // namespace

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
    options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    options.ageClassAsText = parser.isSet(QStringLiteral("ak-as-text"));
    options.computeAgeClasses = parser.isSet(QStringLiteral("age-classes"));
    options.computeAgeClassPlaces = parser.isSet(QStringLiteral("age-class-places"));
    options.computePlacesFromTime = parser.isSet(QStringLiteral("places-from-time"));
    if (!ResultsImport::ValidEventDate(options.datum)) {
        context.Err << QStringLiteral("--date: „%1“ ist kein Datum der Form TT.MM.JJJJ.").arg(options.datum)
                    << Qt::endl;
        return CommandExit::WrongUsage;
    }
    QString reason;
    for (const QString &value : parser.values(QStringLiteral("map"))) {
        std::pair<QString, ImportField> mapping;
        if (!readMapping(value, mapping, reason)) {
            context.Err << reason << Qt::endl;
            return CommandExit::WrongUsage;
        }
        // The overrides keep the order of the command line; a header given twice is passed on
        // twice.
        options.columnOverrides.push_back(mapping);
    }
    if (parser.isSet(QStringLiteral("age-class-table"))) {
        if (!readAgeClassTable(parser.value(QStringLiteral("age-class-table")), options.ageClassTable, reason)) {
            context.Err << reason << Qt::endl;
            // The argument had the right form but its file gave no table, so this does not count
            // as WrongUsage.
            return CommandExit::NothingDone;
        }
        // Naming a table switches the computing on even when --age-classes is not given.
        options.computeAgeClasses = true;
    }

    const ImportSummary summary = ResultsImport::Import(options, context.ResultsPath());
    if (!summary.Ok()) {
        context.Err << summary.error << Qt::endl;
        return CommandExit::NothingDone;
    }
    if (summary.dryRun)
        printDryRun(context.Out, summary);
    context.Out << summary.Report() << Qt::endl;
    // Every row that could not be used, for the log of an unattended run.
    for (const ImportProblem &problem : summary.problems)
        context.Err << QStringLiteral("Zeile %1: %2").arg(problem.line).arg(problem.reason) << Qt::endl;
    return CommandExit::Done;
}

}   // namespace ImportCommand
