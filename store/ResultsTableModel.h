#pragma once
// The table model of the results window: the rows of the results file in print order, one
// row per athlete, no widget per row. A cell changed through setData is written at once, in
// its own transaction; rows are deleted likewise.
//
// Every read and write runs through a runner that the window connects to the command gate,
// so a change made while a print run or a job works on the results waits until it has ended.
// Meanwhile the changed cell shows the new value.
//
// The cell changes and added rows of this session can be undone and redone step by step;
// each step is written like an edit, in its own transaction, and refused like one when the
// row was changed by someone else meanwhile.
//
// A read or write that fails is reported through ProblemMet, in German, for the window to show.

#include "store/ResultsTable.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class ResultsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Runs work now or, while a command runs, after it.
    using Runner = std::function<void(std::function<void()> work)>;

    explicit ResultsTableModel(QObject *parent = nullptr);

    // Work runs at once until a runner is set.
    void SetRunner(Runner runner) { m_runner = std::move(runner); }

    // Reads the results file now (the caller runs this through the gate). Raises EABSError;
    // the model is then empty and Path() names the file all the same.
    void Load(const QString &path);
    // Load through the runner; an error is reported through ProblemMet. Returns whether it ran at once.
    bool Reload(const QString &path);
    QString Path() const { return m_path; }

    // Rows of the model (print order).
    int RecordCount() const { return int(m_contents.records.size()); }
    qint64 RowId(int row) const { return m_contents.records[size_t(row)].rowId; }
    QString RaceId(int row) const { return m_contents.records[size_t(row)].raceId; }
    // The value as shown, with a change that waits to be written.
    QString Value(int row, int column) const;
    // Model row of a rowid, -1 when the model does not hold it.
    int RowOf(qint64 rowId) const { return m_rowOfId.value(rowId, -1); }
    // Name, Vorname, Startnr. and Verein case-folded, for the search field.
    const QString &SearchText(int row) const { return m_searchText[size_t(row)]; }
    // Whether changes wait to be written.
    bool HasPendingChanges() const { return !m_pending.empty(); }
    // Whether the file on disk changed since it was read or last written here (another
    // program, the timing software's job, an import).
    bool ChangedOnDisk() const;

    // Deletes the rows (model rows) through the runner; false when the runner made it wait.
    bool DeleteRows(const std::vector<int> &rows);

    // Adds a row to the race through the runner (see ResultsRowAdd.h) and reads the file
    // again; added gets the new row's rowid. An error is reported through ProblemMet.
    void AddRow(const QString &raceId, const QString &lauf, const std::function<void(qint64)> &added = {});
    // The races of the rows read, in print order: RaceID and Lauf.
    std::vector<std::pair<QString, QString>> Races() const;

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void Undo();
    void Redo();

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // How grave a reported problem is: an error, or a warning that the row changed meanwhile.
    enum class Severity {
        Error,
        Warning
    };

signals:
    // A read, write or delete failed or was refused; text says why (the window shows it in a box).
    void ProblemMet(ResultsTableModel::Severity severity, const QString &text);
    // Emitted around every reading of the file, so that views can keep their place.
    void AboutToLoad();
    void Loaded();
    // A change was queued behind a running command (true) or all waiting changes are written.
    void ChangesWaiting(bool waiting);
    // What Undo and Redo can do changed.
    void UndoChanged();

private:
    // One step of the session: a cell from before to after, or an added row.
    struct Step
    {
        bool added = false;
        qint64 rowId = 0;
        int column = 0;
        QString before, after;   // cell values; for an added row its RaceID and Lauf
    };
    // Writes a cell of the row with rowId as setData does, without a step of its own.
    bool changeCell(qint64 rowId, int column, const QString &text);
    void addRow(const QString &raceId, const QString &lauf, const std::function<void(qint64)> &added);
    void run(std::function<void()> work);
    void writeValue(qint64 rowId, int column, const QString &value);
    void deleteRecords(const std::vector<qint64> &rowIds);
    void settle(qint64 rowId, int column);
    void removeRecordRows(const std::vector<int> &sortedRows);
    // More blocks of neighbouring rows than this are removed by one reset.
    static constexpr size_t MaxRemovedBlocks = 64;
    void loadReportingErrors();
    void report(Severity severity, const QString &text);
    void reloadAfterChange();
    void rebuildIndex();
    void noteStamp();
    static QString searchTextOf(const std::array<QString, ResultsTable::ColumnCount> &values);
    QString shown(int row, int column) const;

    Runner m_runner;
    QString m_path;
    // Modification time, size and change counter of the file as this model last read or wrote it.
    QDateTime m_modified;
    qint64 m_size = -1;
    QByteArray m_counter;
    ResultsTable::Contents m_contents;
    QHash<qint64, int> m_rowOfId;
    std::vector<QString> m_searchText;
    // Values typed but not yet written, by (rowid, column), with the number of their writes
    // still waiting (a cell changed twice behind a command shows the later value).
    struct Pending
    {
        QString value;
        int waiting = 0;
    };
    std::map<std::pair<qint64, int>, Pending> m_pending;
    std::vector<Step> m_undo, m_redo;
};
