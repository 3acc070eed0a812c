/*
 * Keeps the result rows in memory for the window's views and carries each change back to the file.
 * An edit goes from setData to changeCell, which shows the new value as pending and hands
 * writeValue to run; settle then takes the pending mark away, whether the write succeeded or was
 * refused. Deleting and adding rows go through run as well. Since such work may start only after a
 * reload has moved the rows, it names them by rowid and finds them again with RowOf. The records,
 * m_rowOfId and m_searchText describe the same rows and have to be changed together.
 */
#include "store/ResultsTableModel.h"

#include "store/Errors.h"
#include "store/ResultsRowAdd.h"
#include "store/SearchFold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// The new reading promised here comes from reloadAfterChange, which has to follow wherever this
// text is reported.
const QString RowChangedText =
    QStringLiteral("Die Zeile wurde inzwischen von anderer Seite geändert oder gelöscht (zum Beispiel durch die "
                   "Zeitmessung). Es wurde nichts geändert; die Ergebnisse werden neu gelesen.");

}   // namespace

ResultsTableModel::ResultsTableModel(QObject *parent) : QAbstractTableModel(parent)
{}

void ResultsTableModel::report(Severity severity, const QString &text)
{
    emit ProblemMet(severity, text);
}

// With a runner set, work may start long after this returns. It must therefore hold copies and a
// QPointer, no references to the caller's locals; callers learn from a shared flag whether it has
// run already.
void ResultsTableModel::run(std::function<void()> work)
{
    if (m_runner)
        m_runner(std::move(work));
    else
        work();
}

// Pending values and the undo steps outlive a load. They are keyed by rowid, not by row, so they
// still fit when the rows come back in another order.
void ResultsTableModel::Load(const QString &path)
{
    emit AboutToLoad();
    beginResetModel();
    m_path = path;
    m_contents = {};
    m_rowOfId.clear();
    m_searchText.clear();
    try {
        m_contents = ResultsTable::Read(path);
    } catch (...) {
        // A failed read is stamped too, so that ChangedOnDisk compares with the file that failed.
        // The reset has to be closed before the exception leaves, or the views would stay in it.
        noteStamp();
        endResetModel();
        emit Loaded();
        throw;
    }
    rebuildIndex();
    noteStamp();
    endResetModel();
    emit Loaded();
}

namespace {

// The file change counter of an SQLite file (bytes 24 to 27 of its header), which every
// committed write changes; with the modification time and size it tells a changed file
// even when two writes fall into one millisecond.
QByteArray changeCounter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Skips bytes 0 to 23 and keeps the next four. A shorter file gives fewer bytes or none, which
    // can still be compared.
    return file.read(28).mid(24);
}

}   // namespace

// A missing file gets size -1, which no existing file has; ChangedOnDisk relies on this to know
// that there was none.
void ResultsTableModel::noteStamp()
{
    const QFileInfo info(m_path);
    m_modified = info.exists() ? info.lastModified() : QDateTime();
    m_size = info.exists() ? info.size() : -1;
    m_counter = info.exists() ? changeCounter(m_path) : QByteArray();
}

bool ResultsTableModel::ChangedOnDisk() const
{
    if (m_path.isEmpty())
        return false;
    const QFileInfo info(m_path);
    // Missing now counts as a change only if the file existed at the last stamp. One missing both
    // times is unchanged, and one that has appeared since differs from size -1 below.
    if (!info.exists())
        return m_size >= 0;
    // The counter comes last because it needs the file opened; that happens only when time and
    // size are both equal.
    return info.lastModified() != m_modified || info.size() != m_size || changeCounter(m_path) != m_counter;
}

void ResultsTableModel::loadReportingErrors()
{
    // The two cases a user meets most get their own words; any other the engine's text.
    const QString lead = QStringLiteral("Die Ergebnisse können nicht gelesen werden:\n");
    QString problem;
    if (m_path.trimmed().isEmpty())
        problem = QStringLiteral("In der Konfiguration ist keine Ergebnisdatei eingetragen.");
    else if (!QFileInfo(m_path).isFile())
        problem = QStringLiteral("Die Ergebnisdatei „%1“ gibt es nicht.").arg(QDir::toNativeSeparators(m_path));
    try {
        if (problem.isEmpty()) {
            Load(m_path);
            return;
        }
    } catch (const ELorbeerblatt &error) {
        problem = error.message();
    }
    // The window shows no rows rather than those of another file.
    if (RecordCount() > 0) {
        // Only a path refused above leads here with rows left, since Load empties the model itself
        // before it throws.
        emit AboutToLoad();
        beginResetModel();
        m_contents = {};
        rebuildIndex();
        endResetModel();
        emit Loaded();
    }
    report(Severity::Error, lead + problem);
}

// The path is switched inside the work, not before it: while a reload waits, m_path still names
// the file that the shown rows came from.
bool ResultsTableModel::Reload(const QString &path)
{
    const auto ran = std::make_shared<bool>(false);
    QPointer<ResultsTableModel> self(this);
    run([self, path, ran] {
        if (!self)
            return;
        *ran = true;
        self->m_path = path;
        self->loadReportingErrors();
    });
    return *ran;
}

// Needed after every change to which records there are or to their order, because both indexes go
// by row number.
void ResultsTableModel::rebuildIndex()
{
    m_rowOfId.clear();
    m_rowOfId.reserve(qsizetype(m_contents.records.size()));
    m_searchText.resize(m_contents.records.size());
    for (size_t row = 0; row < m_contents.records.size(); ++row) {
        const ResultsTable::Record &record = m_contents.records[row];
        m_rowOfId.insert(record.rowId, int(row));
        m_searchText[row] = searchTextOf(record.values);
    }
}

QString ResultsTableModel::searchTextOf(const std::array<QString, ResultsTable::ColumnCount> &values)
{
    // One text per row, the fields apart by a character no one types, so that a search word
    // never matches across two fields.
    QString text;
    for (int column : {ResultsTable::Name, ResultsTable::Vorname, ResultsTable::AthleteID, ResultsTable::Verein}) {
        text += lb::searchFold(values[column]);
        text += QChar(0x1f);
    }
    return text;
}

// A waiting value hides the stored one. The row is not checked here, so callers must pass one from
// 0 to RecordCount() - 1.
QString ResultsTableModel::shown(int row, int column) const
{
    const ResultsTable::Record &record = m_contents.records[size_t(row)];
    if (!m_pending.empty()) {
        const auto it = m_pending.find({record.rowId, column});
        if (it != m_pending.end())
            return it->second.value;
    }
    return record.values[column];
}

QString ResultsTableModel::Value(int row, int column) const
{
    return shown(row, column);
}

int ResultsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int ResultsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ResultsTable::ColumnCount;
}

QVariant ResultsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= RecordCount())
        return {};
    // Both roles give the same text, so an editor opens with the waiting value and not with the
    // older stored one.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return shown(index.row(), index.column());
    return {};
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ResultsTable::ColumnCount ? ResultsTable::Title(section) : QVariant();
    return section + 1;
}

Qt::ItemFlags ResultsTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_contents.missing[index.column()])
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ResultsTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= RecordCount()
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Blanks typed before or after a name are never meant to be printed.
    const QString text = value.toString().trimmed();
    const int column = index.column();
    const QString before = shown(index.row(), column);
    // Compared with the shown value, not the stored one. If "3" is stored and "4" is waiting,
    // typing "3" again is a change and must be queued, or "4" would be the last value written.
    if (text == before)
        return true;
    const qint64 rowId = RowId(index.row());
    m_undo.push_back({false, rowId, column, before, text});
    // A new edit ends the chain of undone steps; redoing them on top of it would bring back values
    // from before the edit.
    m_redo.clear();
    emit UndoChanged();
    return changeCell(rowId, column, text);
}

// Shared by setData, Undo and Redo; only setData records a step. Returns false when the model no
// longer holds the rowid, and true as soon as the write is handed over, even if it is refused
// later.
bool ResultsTableModel::changeCell(qint64 rowId, int column, const QString &text)
{
    const int row = RowOf(rowId);
    if (row < 0)
        return false;
    const QModelIndex index = this->index(row, column);
    // This reference must not be used after run below, where settle may erase the entry.
    Pending &pending = m_pending[{rowId, column}];
    pending.value = text;
    // Counts the writes under way for this cell. With "5" and then "6" typed behind a command it
    // reaches 2; writing "5" lowers it to 1 and the cell goes on showing "6", and writing "6"
    // removes the entry.
    ++pending.waiting;
    m_searchText[size_t(index.row())] = searchTextOf([&] {
        std::array<QString, ResultsTable::ColumnCount> values;
        for (int c = 0; c < ResultsTable::ColumnCount; ++c)
            values[c] = shown(index.row(), c);
        return values;
    }());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});

    QPointer<ResultsTableModel> self(this);
    const auto ran = std::make_shared<bool>(false);
    run([self, rowId, column, text, ran] {
        *ran = true;
        if (self)
            self->writeValue(rowId, column, text);
    });
    if (!*ran)
        emit ChangesWaiting(true);
    return true;
}

// Has to be called once for each changeCell, on failure too, or the cell would go on showing a
// value that was not written. Once the entry is gone, shown falls back to the record, which after
// a refused write holds the old value.
void ResultsTableModel::settle(qint64 rowId, int column)
{
    // The entry can be missing already when the row was deleted while the write waited.
    const auto it = m_pending.find({rowId, column});
    if (it != m_pending.end() && --it->second.waiting <= 0)
        m_pending.erase(it);
    const int row = RowOf(rowId);
    if (row >= 0) {
        std::array<QString, ResultsTable::ColumnCount> values;
        for (int c = 0; c < ResultsTable::ColumnCount; ++c)
            values[c] = shown(row, c);
        m_searchText[size_t(row)] = searchTextOf(values);
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole, Qt::EditRole});
    }
    if (m_pending.empty())
        emit ChangesWaiting(false);
}

void ResultsTableModel::reloadAfterChange()
{
    // From the event loop: a change arrives from a view that is committing its editor, and
    // a reset of the model underneath would close that editor twice.
    QPointer<ResultsTableModel> self(this);
    // The path is read when the timer fires, so a switch to another file in the meantime is kept.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->Reload(self->m_path);
    });
}

void ResultsTableModel::writeValue(qint64 rowId, int column, const QString &value)
{
    // Looked up again because the row may have moved or gone while the write waited.
    const int row = RowOf(rowId);
    if (row < 0) {   // deleted meanwhile
        settle(rowId, column);
        return;
    }
    ResultsTable::Record &record = m_contents.records[size_t(row)];
    // A change by another program stays noticed across this write: the window reads it later.
    const bool changedElsewhere = ChangedOnDisk();
    ResultsTable::Outcome outcome;
    try {
        outcome = ResultsTable::WriteValue(m_path, m_contents, record, column, value);
    } catch (const ELorbeerblatt &error) {
        // Settled before the report, so that the cell already shows the stored value again when
        // the message appears.
        settle(rowId, column);
        report(Severity::Error, QStringLiteral("Die Änderung konnte nicht gespeichert werden:\n") + error.message());
        return;
    }
    if (outcome == ResultsTable::Outcome::RowChanged) {
        settle(rowId, column);
        report(Severity::Warning, RowChangedText);
        reloadAfterChange();
        return;
    }
    // The next change to this row is checked against these values and would be refused if they
    // stayed old. It also has to come before settle, which shows the record's value and builds the
    // search text from it.
    record.values[column] = value;
    // The model's own write changes the file as well, and without a new stamp it would look like a
    // foreign one.
    if (!changedElsewhere)
        noteStamp();
    settle(rowId, column);
    // A new place, class, race or time moves the row to its place in the print order.
    if (ResultsTable::AffectsPrintOrder(column))
        reloadAfterChange();
}

// Rows are turned into rowids at once, since their numbers may no longer fit when the work runs.
// Numbers out of range are dropped, and each row should be given only once.
bool ResultsTableModel::DeleteRows(const std::vector<int> &rows)
{
    std::vector<qint64> rowIds;
    rowIds.reserve(rows.size());
    for (int row : rows)
        if (row >= 0 && row < RecordCount())
            rowIds.push_back(RowId(row));
    if (rowIds.empty())
        return true;
    QPointer<ResultsTableModel> self(this);
    const auto ran = std::make_shared<bool>(false);
    run([self, rowIds, ran] {
        *ran = true;
        if (!self)
            return;
        self->deleteRecords(rowIds);
        // Deleting rows can take the last waiting values with it without settle being called, so
        // the end of waiting is announced here.
        if (self->m_pending.empty())
            emit self->ChangesWaiting(false);
    });
    if (!*ran)
        emit ChangesWaiting(true);
    return *ran;
}

void ResultsTableModel::deleteRecords(const std::vector<qint64> &rowIds)
{
    std::vector<ResultsTable::Record> records;
    std::vector<int> rows;
    for (qint64 rowId : rowIds) {
        const int row = RowOf(rowId);
        if (row >= 0) {
            records.push_back(m_contents.records[size_t(row)]);
            rows.push_back(row);
        }
    }
    if (records.empty())
        return;
    const bool changedElsewhere = ChangedOnDisk();
    ResultsTable::Outcome outcome;
    try {
        outcome = ResultsTable::Delete(m_path, m_contents, records);
    } catch (const ELorbeerblatt &error) {
        report(Severity::Error, QStringLiteral("Die Zeilen konnten nicht gelöscht werden:\n") + error.message());
        return;
    }
    if (outcome == ResultsTable::Outcome::RowChanged) {
        report(Severity::Warning, RowChangedText);
        reloadAfterChange();
        return;
    }
    if (!changedElsewhere)
        noteStamp();
    // Finding the blocks and removeRecordRows both need ascending rows, while the caller's order
    // is arbitrary.
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const qint64 rowId = m_contents.records[size_t(row)].rowId;
        // The map is sorted by rowid, then column, so for rowid 7 this range runs from (7, 0) up
        // to but not including (8, 0): all its columns. Writes still queued for the row then find
        // no row and end in writeValue.
        m_pending.erase(m_pending.lower_bound({rowId, 0}), m_pending.lower_bound({rowId + 1, 0}));
    }
    // Counts the gaps between neighbours: rows 3, 4, 5 and 9 have one gap, hence two blocks.
    size_t blocks = 1;
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i - 1] + 1 != rows[i])
            ++blocks;
    if (blocks > MaxRemovedBlocks) {
        // Scattered over the whole table: one reset costs less than thousands of removals.
        beginResetModel();
        removeRecordRows(rows);
        rebuildIndex();
        endResetModel();
        return;
    }
    // Removed from the last row up, one block of neighbouring rows at a time, so that views
    // keep their place and the other rows' selection.
    for (size_t end = rows.size(); end > 0;) {
        // With rows 3, 4, 5 and 9 the first pass removes 9 and the second 3 to 5. Going upwards,
        // the numbers still to be removed stay valid.
        size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin])
            --begin;
        const int first = rows[begin], last = rows[end - 1];
        beginRemoveRows(QModelIndex(), first, last);
        auto &records = m_contents.records;
        records.erase(records.begin() + first, records.begin() + last + 1);
        m_searchText.erase(m_searchText.begin() + first, m_searchText.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
    // Until this call m_rowOfId still holds the row numbers from before the removal.
    rebuildIndex();
}

// Lists each pair once, where it first occurs. The same Lauf under two RaceIDs gives two entries,
// and values still waiting are left out.
std::vector<std::pair<QString, QString>> ResultsTableModel::Races() const
{
    std::vector<std::pair<QString, QString>> races;
    for (const ResultsTable::Record &record : m_contents.records) {
        std::pair<QString, QString> race {record.raceId, record.values[ResultsTable::Lauf]};
        if (std::find(races.begin(), races.end(), race) == races.end())
            races.push_back(std::move(race));
    }
    return races;
}

void ResultsTableModel::AddRow(const QString &raceId, const QString &lauf, const std::function<void(qint64)> &added)
{
    QPointer<ResultsTableModel> self(this);
    addRow(raceId, lauf, [self, raceId, lauf, added](qint64 rowId) {
        if (!self)
            return;
        // Recorded only now because the rowid is known only after the insert. For an added row,
        // before and after carry raceId and lauf, which Redo passes to addRow.
        self->m_undo.push_back({true, rowId, 0, raceId, lauf});
        self->m_redo.clear();
        emit self->UndoChanged();
        if (added)
            added(rowId);
    });
}

void ResultsTableModel::addRow(const QString &raceId, const QString &lauf, const std::function<void(qint64)> &added)
{
    QPointer<ResultsTableModel> self(this);
    const auto ran = std::make_shared<bool>(false);
    run([self, raceId, lauf, added, ran] {
        *ran = true;
        if (!self)
            return;
        qint64 rowId = 0;
        try {
            rowId = ResultsRowAdd::AddToRace(self->m_path, raceId, lauf);
        } catch (const ELorbeerblatt &error) {
            self->report(Severity::Error,
                         QStringLiteral("Die Zeile konnte nicht hinzugefügt werden:\n") + error.message());
            return;
        }
        // The new row takes its place in the print order (at the end of its race).
        self->loadReportingErrors();
        // Called after the reading so that RowOf can find the new row. The model is checked again
        // because slots run during the reading and may have destroyed it.
        if (self && added)
            added(rowId);
        if (self && self->m_pending.empty())
            emit self->ChangesWaiting(false);
    });
    if (!*ran)
        emit ChangesWaiting(true);
}

// The step moves to the other list before it is carried out, so it changes sides even when its
// write has to wait.
void ResultsTableModel::Undo()
{
    if (m_undo.empty())
        return;
    const Step step = m_undo.back();
    m_undo.pop_back();
    m_redo.push_back(step);
    emit UndoChanged();
    if (!step.added) {
        changeCell(step.rowId, step.column, step.before);
        return;
    }
    // An added row goes again, unless someone changed it meanwhile.
    const int row = RowOf(step.rowId);
    if (row >= 0)
        DeleteRows({row});
}

void ResultsTableModel::Redo()
{
    if (m_redo.empty())
        return;
    const Step step = m_redo.back();
    m_redo.pop_back();
    m_undo.push_back(step);
    emit UndoChanged();
    if (!step.added) {
        changeCell(step.rowId, step.column, step.after);
        return;
    }
    // Added again, the row has a new rowid: the later steps follow it there.
    QPointer<ResultsTableModel> self(this);
    const qint64 old = step.rowId;
    addRow(step.before, step.after, [self, old](qint64 rowId) {
        if (!self)
            return;
        // Say a row was added as rowid 41, then edited, and both steps were undone. Redo adds it
        // as 52: its own step is in m_undo by now and the edit still in m_redo, so both lists are
        // searched for 41.
        for (std::vector<Step> *steps : {&self->m_undo, &self->m_redo})
            for (Step &s : *steps)
                if (s.rowId == old)
                    s.rowId = rowId;
    });
}

// Closes the gaps in one pass and needs distinct rows in ascending order. From records A, B, C, D
// with rows 1 and 2, A stays, D moves to place 1 and the list is cut to two. The indexes are left
// to the caller's rebuildIndex.
void ResultsTableModel::removeRecordRows(const std::vector<int> &sortedRows)
{
    auto &records = m_contents.records;
    size_t next = 0, kept = 0;
    for (size_t row = 0; row < records.size(); ++row) {
        if (next < sortedRows.size() && size_t(sortedRows[next]) == row) {
            ++next;
            continue;
        }
        // Records ahead of the first removed row are in place already and must not be moved onto
        // themselves.
        if (kept != row)
            records[kept] = std::move(records[row]);
        ++kept;
    }
    records.resize(kept);
}
