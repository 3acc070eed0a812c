#include "certificate/PreviewAthletes.h"

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"
#include "store/ResultsStore.h"

void PreviewAthletes::Clear()
{
    m_fileName.clear();
    m_error.clear();
    m_columns.clear();
    m_columnIndex.clear();
    m_athletes.clear();
}

bool PreviewAthletes::Read(const QString &resultsPath)
{
    Clear();
    m_fileName = resultsPath;
    ABSDatabase database(QStringLiteral("Vorschau"));
    ABSQuery query(database);
    TQOMMySQLTools sql;
    try {
        // The opening sequence of the output commands: the athletes come in print order with
        // the values the certificates are filled from.
        if (!RaceRecords::OpenForOutput(sql, database, query, resultsPath))
            return false;
        m_columns = query.FieldNames();
        for (int c = 0; c < m_columns.size(); ++c)
            m_columnIndex.insert(m_columns[c].toLower(), c);
        m_athletes.reserve(size_t(query.RecordCount()));
        for (; !query.Eof(); query.Next()) {
            Athlete athlete;
            athlete.values.reserve(m_columns.size());
            for (const QString &column : m_columns)
                athlete.values.append(query.FieldByName(column).AsString());
            const QString vorname = athlete.values.value(m_columnIndex.value(QStringLiteral("vorname"), -1));
            const QString name = athlete.values.value(m_columnIndex.value(QStringLiteral("name"), -1));
            const QString id = athlete.values.value(m_columnIndex.value(QStringLiteral("athleteid"), -1));
            athlete.label = QStringList({vorname, name}).join(QLatin1Char(' ')).trimmed();
            if (!id.isEmpty())
                athlete.label += QStringLiteral(" (%1)").arg(id);
            m_athletes.push_back(std::move(athlete));
        }
    } catch (const ELorbeerblatt &e) {
        m_error = e.message();
        m_athletes.clear();
    }
    database.Close();
    return !m_athletes.empty();
}

QString PreviewAthletes::Value(int index, const QString &column) const
{
    if (index < 0 || index >= Count())
        return QString();
    return m_athletes[size_t(index)].values.value(m_columnIndex.value(column.toLower(), -1));
}

std::function<QString(const QString &)> PreviewAthletes::ValuesOf(int index) const
{
    return [this, index](const QString &column) { return Value(index, column); };
}
