/*
 * Stands between the results model and a view. SetSearchText folds the typed text into words, and
 * filterAcceptsRow looks for them in the text that the results model supplies for each row.
 * lessThan compares the displayed cell texts.
 */
#include "store/ResultsFilterModel.h"

#include "store/ResultsTableModel.h"
#include "store/SearchFold.h"

ResultsFilterModel::ResultsFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // The rows keep the order of the results model, the print order.
    setDynamicSortFilter(true);
    m_collator = QCollator(QLocale(QLocale::German, QLocale::Germany));
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Runs of digits compare by their value, so "9" comes before "10" although the cells are
    // texts.
    m_collator.setNumericMode(true);
}

void ResultsFilterModel::SetResults(ResultsTableModel *results)
{
    // Set before setSourceModel, because the change of source can already make the proxy ask
    // filterAcceptsRow.
    m_results = results;
    setSourceModel(results);
}

void ResultsFilterModel::SetSearchText(const QString &text)
{
    const QStringList words = lb::searchFold(text.simplified()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The text is kept as typed even when the words are unchanged: "anna " after "anna" updates
    // SearchText but filters nothing anew.
    m_text = text;
    if (words == m_words)
        return;
    m_words = words;
    invalidateRowsFilter();
}

bool ResultsFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QString a = left.data(Qt::DisplayRole).toString();
    const QString b = right.data(Qt::DisplayRole).toString();
    // An empty cell (no place yet) sorts after every value.
    if (a.isEmpty() != b.isEmpty())
        return b.isEmpty();
    const int order = m_collator.compare(a, b);
    // Equal values keep the print order among themselves.
    return order != 0 ? order < 0 : left.row() < right.row();
}

bool ResultsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_words.isEmpty() || !m_results || sourceParent.isValid())
        return true;
    const QString &text = m_results->SearchText(sourceRow);
    // The words may stand in any order and inside longer words: "mei 12" accepts a text holding
    // both "mei" and "12".
    for (const QString &word : m_words)
        if (!text.contains(word))
            return false;
    return true;
}
