// Fuzz target of the statements with bound values. The input is read as UTF-8 text and split
// into 15 values (separated by U+001F). The row is written into a real results file twice over,
// through the database seam as the job intake writes it (each value cleaned by the intake's
// rule) and through the import's writer (each value as it is, less NUL characters, a race
// identifier given where it has none); either row reads back as exactly those values, and the
// file keeps its one table.

#include "store/AbsDatabase.h"
#include "store/ResultsStore.h"
#include "store/ResultsWriter.h"
#include "store/SqlRunner.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <cstdint>

namespace {

QString resultsFile()
{
    static const QString file = [] {
        lbfuzz::StartApplication();
        const QString path = QDir(lbfuzz::ScratchDir()).filePath(QStringLiteral("Results.abs"));
        QByteArray sql = lbfuzz::SourceFile("data/sql/Results.sql");
        sql.truncate(sql.indexOf("INSERT INTO"));   // the table without the sample rows
        lbfuzz::RunSqliteScript(path, sql);
        return path;
    }();
    return file;
}

void checkStored(const RaceRecords::RowValues &written)
{
    const std::vector<QStringList> rows =
        lbfuzz::ReadRows(resultsFile(),
                         "SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
                         "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum FROM RaceRecords");
    LB_FUZZ_CHECK(rows.size() == 1, QStringLiteral("%1 rows").arg(rows.size()));
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i)
        LB_FUZZ_CHECK(rows[0][i] == written[size_t(i)], QStringLiteral("column %1: %2").arg(i).arg(rows[0][i]));
    LB_FUZZ_CHECK(lbfuzz::ReadRows(resultsFile(), "SELECT name FROM sqlite_master").size() == 1,
                  QStringLiteral("another table"));
}

void checkImportRow(const RaceRecords::RowValues &given)
{
    std::vector<RaceRecords::RowValues> rows = {given};
    const QString error = ResultsWriter::Write(resultsFile(), rows, true);
    LB_FUZZ_CHECK(error.isEmpty(), error);
    RaceRecords::RowValues stored = given;
    for (QString &value : stored)
        value.remove(QChar(0));
    if (stored[0].isEmpty())
        stored[0] = QStringLiteral("R01");
    checkStored(stored);
}

void checkRow(const RaceRecords::RowValues &written)
{
    static ABSDatabase database(QStringLiteral("Namen"));
    static ABSQuery query(database);
    if (database.DatabaseFileName().isEmpty()) {
        database.SetDatabaseFileName(resultsFile());
        RaceRecords::AddOptionalColumns(query);
        // A scratch file: no need to wait for the disk after each row.
        SqlRunner::RunSql(query, SqlRunner::ModeExecute, QStringLiteral("PRAGMA synchronous = OFF"));
    }
    SqlRunner::RunSql(query, SqlRunner::ModeExecute, RaceRecords::DeleteAll);
    SqlRunner::RunSql(query, SqlRunner::ModeExecute, RaceRecords::InsertStatement(written));
    query.Close();
    checkStored(written);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList parts = text.split(QChar(0x1F));
    RaceRecords::RowValues intake;
    RaceRecords::RowValues import;
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i) {
        const QString value = i < parts.size() ? parts[i] : QString();
        intake[size_t(i)] = SqlRunner::StripForSql(value);
        import[size_t(i)] = value;
    }
    checkRow(intake);
    checkImportRow(import);
    return 0;
}
