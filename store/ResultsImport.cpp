/*
 * Imports a results list from a CSV, xlsx or ods file into a results file, or shows a preview of
 * it. Both Preview and Import call readTable, which checks the file, picks the reader by its first
 * bytes and hands over one record at a time. StreamingImport holds back the first records until
 * chooseHeader has settled the header and mapping, then builds and writes the rest in pieces
 * within one writer session. Only its Finish commits, so it must run after the last record and
 * only when nothing failed before. Expected failures travel as German texts; running out of memory
 * is caught in the two entry points.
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

#include "store/ImportLimits.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace ResultsImport {

namespace {
// A header may stand below a few title lines; it is the first record that names a name or a
// start number column.
constexpr int HeaderSearchRecords = 10;
// Files larger than this are no results lists; reading stops before memory runs out.
constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;
// Records mapped and written at a time: memory stays that of a piece, not of the file. A small
// piece also keeps the texts of one piece, freed, at hand for the allocations of the next.
constexpr size_t PieceRecords = 256;
// Second limit of a piece, for records with very long cells: whichever limit is reached first ends
// the piece.
constexpr qint64 PieceCharacters = 4000000;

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
    // This must come before the NUL test: in UTF-16 a plain "A" is the bytes 41 and 00, so such a
    // text would count as binary.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return false;
    return bytes.contains('\0');
}

// Pipes, devices, sockets and the kernel's files under /proc and /sys: reading them would
// never end, or never mean anything. Empty when file is an ordinary file.
QString specialFileReason(const QFile &file)
{
    // Asked of the open handle, not the path, so the answer is about the very file that will be
    // read.
    struct stat status = {};
    if (::fstat(file.handle(), &status) != 0 || !S_ISREG(status.st_mode))
        return QStringLiteral("keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket)");
    struct statfs system = {};
    constexpr long ProcMagic = 0x9fa0;
    constexpr long SysfsMagic = 0x62656572;
    // When the file system cannot be determined, the file counts as an ordinary one.
    if (::fstatfs(file.handle(), &system) == 0 && (system.f_type == ProcMagic || system.f_type == SysfsMagic))
        return QStringLiteral("eine Datei des Betriebssystems, keine Ergebnisliste");
    return QString();
}

// The file to import, opened and checked; error says why it cannot be read.
struct Source
{
    QFile file;
    QByteArray head;   // its first bytes, which tell the format
    QString error;
};

void openSource(const QString &path, Source &source)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        source.error = QStringLiteral("Die Datei %1 gibt es nicht.").arg(quoted(path));
        return;
    }
    // Checked before opening as well: opening a pipe waits for a writer.
    struct stat status = {};
    // A failing stat is not reported here; the open below gives the reason. Folders pass too,
    // because they get a message of their own.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)
        && !S_ISDIR(status.st_mode)) {
        source.error = QStringLiteral("Die Datei %1 wird nicht gelesen: keine gewöhnliche Datei (ein Gerät, eine Pipe "
                                      "oder ein Socket).")
                           .arg(quoted(path));
        return;
    }
    source.file.setFileName(path);
    // Cleared so that a failed open is not explained by an error left over from an earlier call.
    errno = 0;
    if (info.isDir() || !source.file.open(QIODevice::ReadOnly)) {
        source.error =
            QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                .arg(quoted(path),
                     info.isDir() ? QStringLiteral("ein Ordner") : WriteErrors::ReadReasonFor(source.file, errno));
        return;
    }
    if (const QString special = specialFileReason(source.file); !special.isEmpty()) {
        source.error = QStringLiteral("Die Datei %1 wird nicht gelesen: %2.").arg(quoted(path), special);
        return;
    }
    // Exactly 512 MB is still accepted. The shift by 20 turns bytes into the 512 shown in the
    // message.
    if (source.file.size() > MaxFileSize) {
        source.error = QStringLiteral("Die Datei %1 ist zu groß für eine Ergebnisliste (mehr als %2 MB).")
                           .arg(quoted(path))
                           .arg(MaxFileSize >> 20);
        return;
    }
    // peek does not move the read position, so the reader chosen later still starts at the first
    // byte.
    source.head = source.file.peek(4096);
}

// A reason as the end of a sentence.
QString sentence(const QString &reason)
{
    return reason.endsWith(u'.') ? reason : reason + u'.';
}

// Reads options.file record by record into sink, within limits; source is the opened file.
ImportTable readTable(const ImportOptions &options, const ImportRecordSink &sink, ImportLimits &limits, Source &source)
{
    ImportTable table;
    openSource(options.file, source);
    if (!source.error.isEmpty()) {
        table.error = source.error;
        return table;
    }
    limits.SetFileSize(source.file.size());
    const QByteArray &head = source.head;
    // The order of the tests matters: zip and old Excel files may hold NUL bytes and would
    // otherwise be turned away as binary. What passes all three tests is read as CSV.
    if (XlsxReader::IsZip(head)) {
        const ZipArchive zip(&source.file);
        // An entry content.xml at the top of the archive marks an OpenDocument file; any other zip
        // goes to the xlsx reader, which has to report what it cannot use.
        table = zip.Contains(QStringLiteral("content.xml")) ? OdsReader::Read(zip, sink, limits)
                                                            : XlsxReader::Read(zip, sink, limits);
    } else if (isOldExcel(head)) {
        table.error = QStringLiteral("Die Datei %1 ist eine Excel-Datei im alten Format (.xls). Bitte in Excel als "
                                     ".xlsx oder als CSV-Datei speichern und diese importieren.")
                          .arg(quoted(options.file));
        return table;
    } else if (looksBinary(head)) {
        table.error =
            QStringLiteral("Die Datei %1 ist keine Text-, Excel- oder OpenDocument-Tabelle.").arg(quoted(options.file));
        return table;
    } else {
        table = CsvReader::Read(source.file, sink, limits, options.encoding, options.delimiter);
    }
    // An exceeded limit takes precedence over the reader's own result, so the message names the
    // real cause even if the reader reports something else or nothing.
    if (limits.Exceeded())
        table.error = QStringLiteral("Die Datei %1 %2").arg(quoted(options.file), limits.Reason());
    else if (!table.Ok())
        table.error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                          .arg(quoted(options.file), sentence(table.error));
    return table;
}

QString noRowsText(const QString &file)
{
    return QStringLiteral("Die Datei %1 enthält keine Zeilen.").arg(quoted(file));
}

QString outOfMemoryText(const QString &file)
{
    return QStringLiteral("Für die Datei %1 reicht der Arbeitsspeicher nicht.").arg(quoted(file));
}

// The header record, its mapping and the reason when it cannot serve an import.
struct HeaderChoice
{
    qsizetype index = 0;
    QVector<ImportField> mapping;
    bool remembered = false;
    QString error;
};

// Needs at least one record, because the header is taken from the list even when none qualifies.
// Both callers rule out an empty list first.
HeaderChoice chooseHeader(const std::vector<ImportRecord> &records, const ImportOptions &options)
{
    HeaderChoice choice;
    const qsizetype searched = qMin<qsizetype>(qsizetype(records.size()), HeaderSearchRecords);
    for (qsizetype i = 0; i < searched; ++i) {
        // Only the guess decides where the header stands, even if the options bring a mapping.
        // With two title lines above the column names the index becomes 2; when no searched record
        // is usable it stays 0.
        if (ColumnMapping::Usable(ColumnMapping::Guess(records[size_t(i)].cells))) {
            choice.index = i;
            break;
        }
    }
    const QStringList &header = records[size_t(choice.index)].cells;
    // A mapping from the options wins over a remembered one, and that over the guess.
    if (!options.mapping.isEmpty()) {
        choice.mapping = options.mapping;
        // Brings the mapping to the width of the header: three fields for five columns gain two
        // None, and surplus fields are cut off.
        choice.mapping.resize(header.size(), ImportField::None);
    } else if (QVector<ImportField> recalled = ImportMappingMemory::Recall(header); !recalled.isEmpty()) {
        choice.mapping = std::move(recalled);
        choice.remembered = true;
    } else {
        choice.mapping = ColumnMapping::Guess(header);
    }
    // Applied last, so single overrides change the mapping whichever source it came from.
    if (!options.columnOverrides.empty()) {
        choice.error = ImportMappingReport::ApplyOverrides(header, options.columnOverrides, choice.mapping);
        if (!choice.error.isEmpty())
            return choice;
    }
    // Tested only now, since an override can supply the name column or take it away.
    if (!ColumnMapping::Usable(choice.mapping))
        choice.error = QStringLiteral("In der Kopfzeile von %1 steht weder eine Spalte für den Namen noch eine für "
                                      "die Startnummer; nichts wurde importiert.")
                           .arg(quoted(options.file));
    return choice;
}

// The import as the records come: the first few wait until the header is chosen, then
// pieces of records are mapped and written.
class StreamingImport
{
public:
    // Options and summary are kept as references and must outlive this object.
    StreamingImport(const ImportOptions &options, const QString &resultsPath, ImportSummary &summary)
        : m_options(options), m_session(resultsPath, options.replace, ImportComputations::For(options)),
          m_summary(summary)
    {}

    // Returns false once m_error is set, true to go on with the next record.
    bool Take(ImportRecord &&record)
    {
        if (!m_headerChosen) {
            m_head.push_back(std::move(record));
            if (m_head.size() < size_t(HeaderSearchRecords))
                return true;
            // The tenth record is already in m_head, so the choice sees all ten.
            return chooseHeaderNow();
        }
        // Each cell counts one besides its text, so a record with a thousand empty cells still
        // adds 1000 to the size of the piece.
        m_pieceCharacters += record.cells.size();
        for (const QString &cell : record.cells)
            m_pieceCharacters += cell.size();
        m_piece.push_back(std::move(record));
        if (m_piece.size() >= PieceRecords || m_pieceCharacters >= PieceCharacters)
            return writePiece();
        return true;
    }

    // After the last record: the rest written, the transaction committed. Empty, or the reason.
    QString Finish()
    {
        // A file of fewer than ten records never triggered the choice in Take, so it is made here.
        if (!m_headerChosen) {
            if (m_head.empty())
                return noRowsText(m_options.file) + QStringLiteral(" Nichts wurde importiert.");
            if (!chooseHeaderNow())
                return m_error;
        }
        // Writes the last, partly filled piece. With short cells and the header in the first of
        // 600 records, Take has written 256 and 256 rows' records, and 87 remain for this call.
        // The error test before it also guards m_builder, which does not exist when the header was
        // refused.
        if (!m_error.isEmpty() || !writePiece())
            return m_error;
        ImportMappingReport::Describe(m_header, m_mapping, m_options.columnOverrides, m_summary);
        m_summary.warnings << m_builder->Warnings();
        m_summary.withoutAgeClass = m_builder->WithoutAgeClass();
        // The session begins with the first row built, so an unbegun one means that no record gave
        // a row. The message then tells a file with nothing below the header from one whose rows
        // were all skipped.
        if (!m_session.Begun()) {
            m_summary.imported = 0;
            return m_summary.Skipped() == 0
                ? QStringLiteral("Die Datei %1 enthält unter der Kopfzeile keine Ergebnisse; nichts wurde "
                                 "importiert.")
                      .arg(quoted(m_options.file))
                : QStringLiteral("Nichts wurde importiert, %1 übersprungen (%2).")
                      .arg(m_summary.Skipped() == 1 ? QStringLiteral("1 Zeile")
                                                    : QStringLiteral("%1 Zeilen").arg(m_summary.Skipped()))
                      .arg(m_summary.SkippedReasons());
        }
        // The count reaches the summary only after the session has finished without a reason.
        if (QString reason = m_session.Finish(); !reason.isEmpty())
            return reason;
        m_summary.imported = m_imported;
        return QString();
    }

    const QStringList &Header() const { return m_header; }
    const QVector<ImportField> &Mapping() const { return m_mapping; }
    const QString &Error() const { return m_error; }
    // Progress: how far the reading has come, 0..1000.
    std::function<int()> Position;

private:
    bool chooseHeaderNow()
    {
        // Set even when the choice fails, so it is never made twice.
        m_headerChosen = true;
        const HeaderChoice choice = chooseHeader(m_head, m_options);
        if (!choice.error.isEmpty()) {
            m_error = choice.error;
            return false;
        }
        m_header = m_head[size_t(choice.index)].cells;
        m_mapping = choice.mapping;
        m_builder = std::make_unique<ImportRowBuilder::Builder>(m_mapping, m_options);
        // Records above the header are title lines and are dropped; those below it become the
        // start of the first piece.
        for (size_t r = size_t(choice.index) + 1; r < m_head.size(); ++r)
            m_piece.push_back(std::move(m_head[r]));
        m_head.clear();
        return true;
    }

    bool writePiece()
    {
        if (m_piece.empty())
            return true;
        BuiltRows &built = m_built;
        m_builder->Take(m_piece, built);
        m_piece.clear();
        m_pieceCharacters = 0;
        // Added up before the test for empty rows, so a piece whose records were all skipped still
        // shows in the summary.
        m_summary.withoutTime += built.counts.withoutTime;
        m_summary.withoutPlace += built.counts.withoutPlace;
        for (ImportProblem &problem : built.counts.problems)
            m_summary.problems.push_back(std::move(problem));
        // Returning before Begin keeps the session unbegun while there is nothing to write, which
        // Finish relies on.
        if (built.rows.empty())
            return true;
        if (!m_session.Begun()) {
            // The session is told at its start whether the mapping has a race identifier column,
            // so the mapping must be final by now.
            const bool rowsNameRaces = ColumnMapping::ColumnOf(m_mapping, ImportField::RaceID) >= 0;
            if (QString reason = m_session.Begin(rowsNameRaces); !reason.isEmpty()) {
                m_error = reason;
                return false;
            }
        }
        if (QString reason = m_session.Append(built.rows); !reason.isEmpty()) {
            m_error = reason;
            return false;
        }
        m_imported += int(built.rows.size());
        // Reported after each piece written, not for each record; without a callback or a Position
        // nothing is reported.
        if (m_options.progress && Position)
            m_options.progress(Position(), 1000);
        return true;
    }

    const ImportOptions &m_options;
    ResultsWriter::Session m_session;
    ImportSummary &m_summary;
    std::unique_ptr<ImportRowBuilder::Builder> m_builder;
    bool m_headerChosen = false;
    std::vector<ImportRecord> m_head;
    std::vector<ImportRecord> m_piece;
    BuiltRows m_built;   // the rows of the piece; its room serves the next piece
    qint64 m_pieceCharacters = 0;
    // Rows appended so far, kept apart from the summary until the commit.
    int m_imported = 0;
    QStringList m_header;
    QVector<ImportField> m_mapping;
    QString m_error;
};
}   // namespace

bool ValidEventDate(const QString &date)
{
    // No date at all is allowed. Anything else must, once cleaned, be a real calendar day:
    // "31.02.2024" in that form gives an invalid QDate.
    if (date.trimmed().isEmpty())
        return true;
    return QDate::fromString(ImportRowBuilder::CleanDate(date), QStringLiteral("dd.MM.yyyy")).isValid();
}

ImportPreview Preview(const ImportOptions &options)
{
    ImportPreview preview;
    try {
        // The first records are kept for the header and the rows shown; the rest are counted.
        std::vector<ImportRecord> first;
        qint64 count = 0;
        ImportLimits limits;
        Source source;
        const ImportTable table = readTable(
            options,
            [&first, &count](ImportRecord &&record) {
                // Room for the searched records plus the rows shown: even with the header in the
                // tenth record, a full set of preview rows can follow.
                if (first.size() < size_t(HeaderSearchRecords) + size_t(PreviewRows))
                    first.push_back(std::move(record));
                ++count;
                // Going on after the list is full is what makes the count cover the whole file.
                return true;
            },
            limits, source);
        // Copied before the error test, so the preview tells what was recognised even when reading
        // failed.
        preview.format = table.format;
        preview.encoding = table.encoding;
        preview.byteOrderMark = table.byteOrderMark;
        preview.delimiter = table.delimiter;
        if (!table.Ok()) {
            preview.error = table.error;
            return preview;
        }
        if (first.empty()) {
            preview.error = noRowsText(options.file);
            return preview;
        }
        const HeaderChoice choice = chooseHeader(first, options);
        const ImportRecord &header = first[size_t(choice.index)];
        preview.headerLine = header.line;
        preview.header = header.cells;
        preview.mapping = choice.mapping;
        preview.mappingRemembered = choice.remembered;
        // A header that cannot serve does not end the preview: the mapping, the count and the rows
        // are filled in all the same.
        preview.error = choice.error;
        // Title lines and the header do not count: 25 records with the header at index 2 give 22
        // rows.
        preview.rowCount = int(count - choice.index - 1);
        for (size_t r = size_t(choice.index) + 1; r < first.size() && int(preview.rows.size()) < PreviewRows; ++r)
            preview.rows.push_back(first[r]);
    } catch (const std::bad_alloc &) {
        // Drops whatever was half filled, so only the error is returned.
        preview = ImportPreview();
        preview.error = outOfMemoryText(options.file);
    }
    return preview;
}

ImportSummary Import(const ImportOptions &options, const QString &resultsPath)
{
    // A dry run leaves before the checks below, which therefore do not apply to it here.
    if (options.dryRun)
        return ImportDryRun::Run(options, resultsPath);
    ImportSummary summary;
    summary.replaced = options.replace;
    // Date and target are checked before the source is opened, so a wrong setting costs no
    // reading.
    if (!ValidEventDate(options.datum)) {
        summary.error =
            QStringLiteral("„%1“ ist kein Datum der Form TT.MM.JJJJ; nichts wurde importiert.").arg(options.datum);
        return summary;
    }
    if (resultsPath.isEmpty()) {
        summary.error = QStringLiteral("Es ist keine Ergebnisdatei eingestellt; nichts wurde importiert.");
        return summary;
    }
    try {
        ImportLimits limits;
        QString error;
        {
            // The inner block ends the session and closes the source before the outcome is entered
            // in the summary.
            StreamingImport import(options, resultsPath, summary);
            Source source;
            import.Position = [&source] { const qint64 size = source.file.size();
            // Share of the file read in thousandths: 3 MB of 12 MB give 250. The test for size
            // avoids a division by zero, and the bounds keep the result within 0 to 1000.
            return size > 0 ? int(qBound(qint64(0), source.file.pos() * 1000 / size, qint64(1000))) : 0;
        };
        const ImportTable table = readTable(
            options, [&import](ImportRecord &&record) { return import.Take(std::move(record)); }, limits, source);
        // A reading error comes first, then one from the sink; Finish, and with it the commit, is
        // reached only when there was neither.
        if (!table.Ok())
            error = table.error + QStringLiteral(" Nichts wurde importiert.");
        else if (!import.Error().isEmpty())
            error = import.Error();
        else
            error = import.Finish();
        // Only a mapping given in the options is remembered, and only after a successful import.
        // It is stored as used, with the overrides applied.
        if (error.isEmpty() && !options.mapping.isEmpty())
            ImportMappingMemory::Remember(import.Header(), import.Mapping());
    }
    if (!error.isEmpty()) {
        summary.imported = 0;
        summary.error = error;
    } else if (options.progress) {
        // The last piece may have been reported before the reading reached the end, so success
        // closes with the full value.
        options.progress(1000, 1000);
    }
}
catch (const std::bad_alloc &)
{
    summary.imported = 0;
    summary.error = outOfMemoryText(options.file) + QStringLiteral(" Nichts wurde importiert.");
}
return summary;
}   // namespace ResultsImport

}   // namespace ResultsImport
