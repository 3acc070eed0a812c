/*
 * Reads a results file into a table, finds its header, maps the columns to fields and either shows
 * the outcome or writes the rows. Preview and Import share readTable and chooseHeader, so both
 * settle on the same header and mapping for the same options and remembered mappings. Import then
 * builds the rows, fills the summary and hands the rows to ResultsWriter. Errors travel as German
 * texts in the results, and an empty text means success.
 */
#include "store/ResultsImport.h"

#include "store/ColumnMapping.h"
#include "store/CsvReader.h"
#include "store/ImportComputations.h"
#include "store/ImportDryRun.h"
#include "store/ImportMappingMemory.h"
#include "store/ImportMappingReport.h"
#include "store/ImportRowBuilder.h"
#include "store/OdsReader.h"
#include "store/ResultsWriter.h"
#include "store/WriteErrors.h"
#include "store/XlsxReader.h"
#include "store/ZipArchive.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace ResultsImport {

namespace {
// A header may stand below a few title lines; it is the first record that names a name or a
// start number column.
constexpr int HeaderSearchRecords = 10;
// Files larger than this are no results lists; reading stops before memory runs out.
constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

QString quoted(const QString &path)
{
    return QStringLiteral("„%1“").arg(QFileInfo(path).fileName());
}

bool isOldExcel(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1"));
}

// A text file holds no NUL bytes (UTF-16 comes with a byte-order mark).
bool looksBinary(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    // Only the first 4096 bytes are searched. qMin is needed because first() must not be asked for
    // more bytes than the array has.
    return QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 4096)).contains('\0');
}

// Reads the file into records, or returns a table whose error holds a complete sentence with the
// file name. The format is judged by the content; the file extension plays no part.
ImportTable readTable(const ImportOptions &options)
{
    ImportTable table;
    const QFileInfo info(options.file);
    if (options.file.isEmpty() || !info.exists()) {
        table.error = QStringLiteral("Die Datei %1 gibt es nicht.").arg(quoted(options.file));
        return table;
    }
    QFile file(options.file);
    // Cleared so that a failed open is not explained with an error number left over from an
    // earlier call.
    errno = 0;
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        table.error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                          .arg(quoted(options.file),
                               info.isDir() ? QStringLiteral("ein Ordner") : WriteErrors::ReadReasonFor(file, errno));
        return table;
    }
    // Tested before readAll, which takes the whole file into memory. The limit is 536870912 bytes,
    // and a file of exactly that size is still read.
    if (file.size() > MaxFileSize) {
        table.error = QStringLiteral("Die Datei %1 ist zu groß für eine Ergebnisliste.").arg(quoted(options.file));
        return table;
    }
    const QByteArray bytes = file.readAll();
    // Both spreadsheet formats are ZIP archives, and content.xml marks the OpenDocument one. The
    // ZIP and old Excel tests come before looksBinary, since such files usually hold NUL bytes and
    // would otherwise get its general message.
    if (XlsxReader::IsZip(bytes)) {
        table = ZipArchive(bytes).Contains(QStringLiteral("content.xml")) ? OdsReader::Read(bytes)
                                                                          : XlsxReader::Read(bytes);
    } else if (isOldExcel(bytes)) {
        table.error = QStringLiteral("Die Datei %1 ist eine Excel-Datei im alten Format (.xls). Bitte in Excel als "
                                     ".xlsx oder als CSV-Datei speichern und diese importieren.")
                          .arg(quoted(options.file));
        return table;
    } else if (looksBinary(bytes)) {
        table.error =
            QStringLiteral("Die Datei %1 ist keine Text-, Excel- oder OpenDocument-Tabelle.").arg(quoted(options.file));
        return table;
    } else {
        table = CsvReader::Read(bytes, options.encoding, options.delimiter);
    }
    // A table without records becomes an error here. chooseHeader depends on this, as it takes a
    // record without asking whether there is one.
    if (table.Ok() && table.records.empty())
        table.error = QStringLiteral("Die Datei %1 enthält keine Zeilen.").arg(quoted(options.file));
    else if (!table.Ok())
        table.error =
            QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(quoted(options.file), table.error);
    return table;
}

// The header record, its mapping and the reason when it cannot serve an import.
struct HeaderChoice
{
    // Stays 0 when none of the searched records looks like a header, so the first record then
    // serves as the header.
    qsizetype index = 0;
    QVector<ImportField> mapping;
    bool remembered = false;
    QString error;
};

// Picks the header record and then its mapping: the one given in options comes first, then the
// remembered one, then the guess. Needs a table with at least one record.
HeaderChoice chooseHeader(const ImportTable &table, const ImportOptions &options)
{
    HeaderChoice choice;
    const qsizetype searched = qMin<qsizetype>(qsizetype(table.records.size()), HeaderSearchRecords);
    for (qsizetype i = 0; i < searched; ++i) {
        // The first usable record wins: with two title lines above the header, records 0 and 1
        // fail and the index becomes 2.
        if (ColumnMapping::Usable(ColumnMapping::Guess(table.records[size_t(i)].cells))) {
            choice.index = i;
            break;
        }
    }
    const QStringList &header = table.records[size_t(choice.index)].cells;
    if (!options.mapping.isEmpty()) {
        choice.mapping = options.mapping;
        // Brings the given mapping to one field per header column: surplus fields are cut off and
        // missing ones become None, which leaves those columns out.
        choice.mapping.resize(header.size(), ImportField::None);
    } else if (QVector<ImportField> recalled = ImportMappingMemory::Recall(header); !recalled.isEmpty()) {
        choice.mapping = std::move(recalled);
        choice.remembered = true;
    } else {
        choice.mapping = ColumnMapping::Guess(header);
    }
    if (!options.columnOverrides.empty()) {
        // Applied before the test below, so an override can supply the name column that makes a
        // mapping usable, or take away the last one.
        choice.error = ImportMappingReport::ApplyOverrides(header, options.columnOverrides, choice.mapping);
        if (!choice.error.isEmpty())
            return choice;
    }
    if (!ColumnMapping::Usable(choice.mapping))
        choice.error = QStringLiteral("In der Kopfzeile von %1 steht weder eine Spalte für den Namen noch eine für "
                                      "die Startnummer; nichts wurde importiert.")
                           .arg(quoted(options.file));
    return choice;
}
}   // namespace

bool ValidEventDate(const QString &date)
{
    if (date.trimmed().isEmpty())
        return true;
    // QDate yields an invalid date for a day the calendar lacks, so a matching pattern alone is
    // not enough.
    return QDate::fromString(ImportRowBuilder::CleanDate(date), QStringLiteral("dd.MM.yyyy")).isValid();
}

ImportPreview Preview(const ImportOptions &options)
{
    ImportPreview preview;
    const ImportTable table = readTable(options);
    // What was found out about the file is copied before the error test, so a failed preview
    // carries it too.
    preview.format = table.format;
    preview.encoding = table.encoding;
    preview.byteOrderMark = table.byteOrderMark;
    preview.delimiter = table.delimiter;
    if (!table.Ok()) {
        preview.error = table.error;
        return preview;
    }
    const HeaderChoice choice = chooseHeader(table, options);
    const ImportRecord &header = table.records[size_t(choice.index)];
    preview.headerLine = header.line;
    preview.header = header.cells;
    preview.mapping = choice.mapping;
    preview.mappingRemembered = choice.remembered;
    // A header error does not end the preview: the rows are still filled in, so a caller can show
    // the columns although Ok() is false.
    preview.error = choice.error;
    // With 25 records and the header at index 2 the count is 25 - 2 - 1 = 22, while the loop below
    // stops after 20 rows.
    preview.rowCount = int(table.records.size() - size_t(choice.index) - 1);
    for (size_t r = size_t(choice.index) + 1; r < table.records.size() && int(preview.rows.size()) < PreviewRows; ++r)
        preview.rows.push_back(table.records[r]);
    return preview;
}

ImportSummary Import(const ImportOptions &options, const QString &resultsPath)
{
    // A dry run leaves before the checks below, so ImportDryRun receives the options and the path
    // unchecked.
    if (options.dryRun)
        return ImportDryRun::Run(options, resultsPath);
    ImportSummary summary;
    summary.replaced = options.replace;
    // Date and path are checked first, as they need no reading of the import file.
    if (!ValidEventDate(options.datum)) {
        summary.error =
            QStringLiteral("„%1“ ist kein Datum der Form TT.MM.JJJJ; nichts wurde importiert.").arg(options.datum);
        return summary;
    }
    if (resultsPath.isEmpty()) {
        summary.error = QStringLiteral("Es ist keine Ergebnisdatei eingestellt; nichts wurde importiert.");
        return summary;
    }
    const ImportTable table = readTable(options);
    if (!table.Ok()) {
        summary.error = table.error + QStringLiteral(" Nichts wurde importiert.");
        return summary;
    }
    const HeaderChoice choice = chooseHeader(table, options);
    if (!choice.error.isEmpty()) {
        summary.error = choice.error;
        return summary;
    }

    // Building starts at the record after the header; title lines above it are never taken for
    // results.
    BuiltRows built = ImportRowBuilder::Build(table.records, choice.index + 1, choice.mapping, options);
    ImportMappingReport::Describe(table.records[size_t(choice.index)].cells, choice.mapping, options.columnOverrides,
                                  summary);
    // The counts go into the summary before the test for rows, because the messages below are made
    // from the summary and a failed import should report them as well.
    summary.warnings << built.counts.warnings;
    summary.withoutAgeClass = built.counts.withoutAgeClass;
    summary.withoutTime = built.counts.withoutTime;
    summary.withoutPlace = built.counts.withoutPlace;
    summary.problems = std::move(built.counts.problems);
    // Two cases end here: no row was skipped, so there was nothing below the header, or rows were
    // there and all were skipped, in which case the message gives their number and the reasons.
    if (built.rows.empty()) {
        summary.error = summary.Skipped() == 0
            ? QStringLiteral("Die Datei %1 enthält unter der Kopfzeile keine Ergebnisse; nichts wurde "
                             "importiert.")
                  .arg(quoted(options.file))
            : QStringLiteral("Nichts wurde importiert, %1 Zeilen übersprungen (%2).")
                  .arg(summary.Skipped())
                  .arg(summary.SkippedReasons());
        return summary;
    }

    // Write returns an empty text on success and otherwise the reason, which is passed on
    // unchanged. The number of imported rows is set only after that.
    const QString written = ResultsWriter::Write(resultsPath, built.rows, options.replace, options.progress,
                                                 ImportComputations::For(options));
    if (!written.isEmpty()) {
        summary.error = written;
        return summary;
    }
    summary.imported = int(built.rows.size());
    // Only a mapping given in options is stored, not a guessed or recalled one. What is stored is
    // choice.mapping, already fitted to the header and with the column overrides applied.
    if (!options.mapping.isEmpty())
        ImportMappingMemory::Remember(table.records[size_t(choice.index)].cells, choice.mapping);
    return summary;
}

}   // namespace ResultsImport
