// Fuzz target of the SQL dialect and the clause splitting.
// The input is read as UTF-8 text twice over:
// - as a statement: the lines that the clause splitting cuts give the statement back when
//   joined, and translate to the same SQLite statement with the same bound values as the
//   statement itself (or both are refused with the engine's error, nothing else);
// - as 15 values (separated by U+001F): the INSERT of the job intake made from them holds
//   exactly 15 bound values, each the value as the intake cleans it, and a row written with
//   it into a real results file reads back as those values.

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"
#include "store/ResultsStore.h"
#include "store/SqlDialect.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <cstdint>
#include <optional>

namespace {

struct Translation
{
    std::optional<SqlDialect::Statement> statement;   // empty when refused
    QString error;
};

Translation translate(const QString &text)
{
    Translation out;
    try {
        out.statement = SqlDialect::translate(text);
    } catch (const EABSError &error) {
        out.error = error.message();
    }
    return out;
}

bool same(const SqlDialect::Statement &a, const SqlDialect::Statement &b)
{
    return a.kind == b.kind && a.sql == b.sql && a.params == b.params && a.table == b.table && a.column == b.column
        && a.columnType == b.columnType && a.ifNotExists == b.ifNotExists;
}

void checkStatement(const QString &statement)
{
    QStringList lines;
    TQOMMySQLTools::SplitClauses(lines, statement);
    LB_FUZZ_CHECK(lines.join(QLatin1Char(' ')) == statement, lines.join(QStringLiteral(" | ")));
    if (statement.isEmpty())
        return;
    // The query runs its lines joined by line breaks.
    const Translation whole = translate(statement);
    const Translation split = translate(lines.join(QLatin1Char('\n')));
    LB_FUZZ_CHECK(whole.statement.has_value() == split.statement.has_value(),
                  QStringLiteral("whole: %1 / split: %2").arg(whole.error, split.error));
    if (whole.statement)
        LB_FUZZ_CHECK(same(*whole.statement, *split.statement),
                      whole.statement->sql + QStringLiteral(" / ") + split.statement->sql);
}

QString resultsFile()
{
    static const QString file = [] {
        lbfuzz::StartApplication();
        const QString path = QDir(lbfuzz::ScratchDir()).filePath(QStringLiteral("Results.abs"));
        QByteArray sql = lbfuzz::SourceFile("data/sql/Results.sql");
        sql.truncate(sql.indexOf("INSERT INTO"));   // the table without the sample rows
        lbfuzz::RunSqliteScript(path,
                                sql
                                    + "ALTER TABLE RaceRecords ADD COLUMN WbTitel VARCHAR(80);"
                                      "ALTER TABLE RaceRecords ADD COLUMN Strecke VARCHAR(20);");
        return path;
    }();
    return file;
}

void checkInsert(const QString &text)
{
    QStringList parts = text.split(QChar(0x1F));
    RaceRecords::RowValues values;
    RaceRecords::RowValues cleaned;
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i) {
        values[i] = i < parts.size() ? parts[i] : QString();
        cleaned[i] = TQOMMySQLTools::StripForSql(values[i]);
    }
    const QString insert = RaceRecords::InsertStatement(values);
    QStringList lines;
    TQOMMySQLTools::SplitClauses(lines, insert);
    const Translation t = translate(lines.join(QLatin1Char('\n')));
    LB_FUZZ_CHECK(t.statement.has_value(), t.error + QStringLiteral(" in ") + insert);
    LB_FUZZ_CHECK(t.statement->params.size() == RaceRecords::InsertColumnCount, insert);
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i)
        LB_FUZZ_CHECK(t.statement->params[i] == cleaned[i], QStringLiteral("value %1").arg(i));
    LB_FUZZ_CHECK(t.statement->sql.count(QLatin1Char('?')) == RaceRecords::InsertColumnCount, t.statement->sql);

    // Written through the database seam into a real file and read back.
    static ABSDatabase database(QStringLiteral("Namen"));
    static ABSQuery query(database);
    static TQOMMySQLTools sql;
    if (database.DatabaseFileName().isEmpty()) {
        database.SetDatabaseFileName(resultsFile());
        // A scratch file: no need to wait for the disk after each row.
        sql.RunSql(query, TQOMMySQLTools::ModeExecute, QStringLiteral("PRAGMA synchronous = OFF"));
    }
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, QStringLiteral("DELETE FROM RaceRecords"));
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, insert);
    query.Close();
    const std::vector<QStringList> rows =
        lbfuzz::ReadRows(resultsFile(),
                         "SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
                         "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum FROM RaceRecords");
    LB_FUZZ_CHECK(rows.size() == 1, QStringLiteral("%1 rows").arg(rows.size()));
    for (int i = 0; i < RaceRecords::InsertColumnCount; ++i)
        LB_FUZZ_CHECK(rows[0][i] == cleaned[i], QStringLiteral("column %1: %2").arg(i).arg(rows[0][i]));
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    checkStatement(text);
    checkInsert(text);
    return 0;
}
