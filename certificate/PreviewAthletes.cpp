/*
 * Loads the rows of a results file into memory, each with a ready-made label, and answers later
 * queries from that copy. Read clears everything first, so a failed read leaves no rows of an
 * earlier file, only the new file name and the error text. Columns and Value give empty results
 * while no rows are held.
 */
#include "certificate/PreviewAthletes.h"

#include "store/Errors.h"

void PreviewAthletes::Clear()
{
    m_fileName.clear();
    m_error.clear();
    m_athletes.clear();
}

bool PreviewAthletes::Read(const QString &resultsPath)
{
    Clear();
    m_fileName = resultsPath;
    try {
        // The rows the certificates are made from, in print order, on a connection of their own.
        ResultRows rows = ResultRowReader::ReadInPrintOrder(resultsPath);
        m_athletes.reserve(rows.size());
        for (ResultRow &row : rows) {
            Athlete athlete;
            const QString id = row.value(QStringLiteral("AthleteID"));
            athlete.label = QStringList({row.value(QStringLiteral("Vorname")), row.value(QStringLiteral("Name"))})
                                .join(QLatin1Char(' '))
                                .trimmed();
            if (!id.isEmpty())
                athlete.label += QStringLiteral(" (%1)").arg(id);
            // The row is moved only after the label has taken its values from it, since a
            // moved-from row can no longer be relied on.
            athlete.row = std::move(row);
            m_athletes.push_back(std::move(athlete));
        }
    } catch (const ELorbeerblatt &e) {
        m_error = e.message();
        m_athletes.clear();
    }
    // A file that was read but holds no row also gives false, with Error() left empty.
    return !m_athletes.empty();
}

QStringList PreviewAthletes::Columns() const
{
    return m_athletes.empty() ? QStringList() : m_athletes.front().row.columns->names;
}

QString PreviewAthletes::Value(int index, const QString &column) const
{
    if (index < 0 || index >= Count())
        return QString();
    return m_athletes[size_t(index)].row.value(column);
}
