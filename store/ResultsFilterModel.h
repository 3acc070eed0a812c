#pragma once
// The search and the order of the results window: keeps the rows whose name, first name,
// start number or club hold every word typed, without regard to case, accents or the spelling
// of umlauts (lb::searchFold). The order is the print order until a column is sorted: numbers
// then as numbers, texts in German order; sort(-1) gives the print order back.

#include <QCollator>
#include <QSortFilterProxyModel>
#include <QStringList>

class ResultsTableModel;

class ResultsFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ResultsFilterModel(QObject *parent = nullptr);

    void SetResults(ResultsTableModel *results);
    void SetSearchText(const QString &text);
    QString SearchText() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ResultsTableModel *m_results = nullptr;
    QString m_text;
    QStringList m_words;   // folded for the search
    QCollator m_collator;
};
