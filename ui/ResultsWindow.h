#pragma once
// The results window "Ergebnisse": the rows of the configured results file in print order,
// a search field that filters as one types, cells corrected in place and rows deleted after
// a question. Reading and writing wait for a running command (the command gate).
//
// Commands for chosen athletes hang themselves into the window with AddRowAction (toolbar
// and context menu) and read the chosen rows with SelectedRowIds.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;
class ResultsFilterModel;
class ResultsTableModel;
class TCommandGate;

class ResultsWindow : public QMainWindow
{
    Q_OBJECT
public:
    // resultsPath gives the configured results file each time the window reads it.
    ResultsWindow(TCommandGate &gate, std::function<QString()> resultsPath, QWidget *parent = nullptr);
    ~ResultsWindow() override;

    // Shows and raises the window and reads the results file again.
    void Open();
    // Reads the configured results file again (after a running command, if one runs).
    void Refresh();

    // The chosen rows as model rows of Results(), in print order.
    std::vector<int> SelectedRows() const;
    // The chosen rows' rowids in RaceRecords, in print order.
    QList<qint64> SelectedRowIds() const;
    // Chooses the rows with these rowids (the others lose their choice); the first becomes current.
    void SelectRowIds(const QList<qint64> &rowIds);

    // Adds a command for the chosen rows to the toolbar and the context menu (before "Löschen").
    void AddRowAction(QAction *action);

    // Asks, then deletes the chosen rows (also the "Löschen" action and the Delete key).
    void DeleteSelectedRows();

    ResultsTableModel &Results() const { return *m_results; }
    ResultsFilterModel &Filter() const { return *m_filter; }
    QTableView *Table = nullptr;
    QLineEdit *EdSearch = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActRefresh = nullptr;   // "Aktualisieren", F5
    QAction *ActDelete = nullptr;    // "Löschen", Delete key
    QLabel *LbCount = nullptr;       // "12 von 512 Teilnehmern"

signals:
    // The choice of rows changed (also after the rows were read again).
    void SelectionChanged();

protected:
    // Coming back to the window reads the file again when another program changed it.
    bool event(QEvent *event) override;

private:
    void showContextMenu(const QPoint &position);
    void updateCount();
    void rememberPlace();
    void restorePlace();

    QPointer<TCommandGate> m_gate;   // the data module's; gone before this window at the end
    std::function<QString()> m_resultsPath;
    ResultsTableModel *m_results = nullptr;
    ResultsFilterModel *m_filter = nullptr;
    QList<QAction *> m_rowActions;
    QLabel *m_waiting = nullptr;   // notice while changes wait for a running command
    // Chosen and current rows across a reading of the file.
    QList<qint64> m_placeSelection;
    qint64 m_placeCurrent = -1;
    int m_placeColumn = 0;
};
