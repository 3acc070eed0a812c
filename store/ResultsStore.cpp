#include "store/ResultsStore.h"

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"

#include <QStringList>

namespace RaceRecords {

namespace {
const QString kColumns = QStringLiteral(
    "SELECT RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, Leistung, Platz, "
    "CAST(Platz as Integer) as PlatzNr, AKPlatz, Wettkampf, Ort, Datum, TagDD, JahrYY ");
}

const QString AddWbTitel = QStringLiteral("ALTER TABLE RaceRecords ADD (IF NOT EXISTS WbTitel VARCHAR(45));");
const QString AddStrecke = QStringLiteral("ALTER TABLE RaceRecords ADD (IF NOT EXISTS Strecke VARCHAR(10));");
const QString PrintOrderQuery = kColumns + QStringLiteral("FROM RaceRecords ORDER BY Lauf, AK, Strecke, PlatzNr, Leistung");
const QString IntakeOrderQuery = kColumns + QStringLiteral("FROM RaceRecords ORDER BY Lauf, PlatzNr, Leistung");
const QString DeriveDayAndYear = QStringLiteral(
    "UPDATE RaceRecords SET TagDD=SUBSTRING(Datum, 1, 2), JahrYY=SUBSTRING(Datum, LENGTH(Datum)-1, 2);");
const QString DeleteAll = QStringLiteral("DELETE FROM RaceRecords");

QString InsertStatement(const RowValues &values)
{
    QString sql = QStringLiteral(
        "INSERT INTO RaceRecords (RaceID, AthleteID, Name, Vorname, Verein, Lauf, WbTitel, Strecke, AK, "
        "Leistung, Platz, AKPlatz, Wettkampf, Ort, Datum) VALUES (");
    for (int i = 0; i < InsertColumnCount; ++i) {
        if (i > 0)
            sql += QLatin1Char(',');
        // Cleaning is idempotent, so a value the caller cleaned stays as it is, and one it
        // forgot cannot close its literal.
        sql += QLatin1Char('"') + TQOMMySQLTools::StripForSql(values[static_cast<std::size_t>(i)]) + QLatin1Char('"');
    }
    sql += QStringLiteral(");");
    return sql;
}

bool OpenForOutput(TQOMMySQLTools &sql, TABSDatabase &database, TABSQuery &query, const QString &resultsPath)
{
    database.Close();
    database.SetDatabaseFileName(resultsPath);
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, AddWbTitel);
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, AddStrecke);
    if (!sql.RunSql(query, TQOMMySQLTools::ModeOpen, PrintOrderQuery))
        return false;
    sql.RunSql(query, TQOMMySQLTools::ModeExecute, DeriveDayAndYear);
    return sql.RunSql(query, TQOMMySQLTools::ModeOpen, PrintOrderQuery);
}

} // namespace RaceRecords
