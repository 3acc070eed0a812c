#pragma once
// The search of the results window: keeps the rows whose name, first name, start number or
// club hold every word typed, without regard to case. The order stays the print order.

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

private:
    ResultsTableModel *m_results = nullptr;
    QString m_text;
    QStringList m_words;   // case-folded
};
