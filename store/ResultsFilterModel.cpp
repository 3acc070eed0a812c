#include "store/ResultsFilterModel.h"

#include "store/ResultsTableModel.h"

ResultsFilterModel::ResultsFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // The rows keep the order of the results model, the print order.
    setDynamicSortFilter(true);
}

void ResultsFilterModel::SetResults(ResultsTableModel *results)
{
    m_results = results;
    setSourceModel(results);
}

void ResultsFilterModel::SetSearchText(const QString &text)
{
    const QStringList words = text.simplified().toCaseFolded().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    m_text = text;
    if (words == m_words)
        return;
    m_words = words;
    invalidateRowsFilter();
}

bool ResultsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_words.isEmpty() || !m_results || sourceParent.isValid())
        return true;
    const QString &text = m_results->SearchText(sourceRow);
    for (const QString &word : m_words)
        if (!text.contains(word))
            return false;
    return true;
}
