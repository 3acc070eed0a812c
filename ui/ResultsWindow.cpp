#include "ui/ResultsWindow.h"

#include "certificate/CommandGate.h"
#include "store/ResultsFilterModel.h"
#include "store/ResultsTableModel.h"
#include "store/UserMessages.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString WindowTitle = QStringLiteral("Ergebnisse");

// Starting widths of the columns in average characters, in the order of ResultsTable::Column.
constexpr int ColumnChars[ResultsTable::ColumnCount] = {18, 6, 6, 8, 9, 18, 15, 24, 10};

QString number(int n)
{
    return QLocale(QLocale::German).toString(n);
}

}   // namespace

ResultsWindow::ResultsWindow(TCommandGate &gate, std::function<QString()> resultsPath, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_gate(&gate), m_resultsPath(std::move(resultsPath))
{
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(WindowTitle);
    resize(900, 600);

    m_results = new ResultsTableModel(this);
    m_results->setObjectName(QStringLiteral("ResultsModel"));
    QPointer<ResultsWindow> self(this);
    m_results->SetRunner([self](std::function<void()> work) {
        if (self && self->m_gate)
            self->m_gate->RunOrDefer(std::move(work));
    });
    m_filter = new ResultsFilterModel(this);
    m_filter->SetResults(m_results);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 0);
    auto *searchRow = new QHBoxLayout;
    auto *searchLabel = new QLabel(QStringLiteral("&Suchen:"), central);
    EdSearch = new QLineEdit(central);
    EdSearch->setObjectName(QStringLiteral("EdSearch"));
    EdSearch->setPlaceholderText(QStringLiteral("Name, Startnr. oder Verein"));
    EdSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(EdSearch);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(EdSearch, 1);
    layout->addLayout(searchRow);

    Table = new QTableView(central);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setModel(m_filter);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    Table->setSortingEnabled(false);   // always the print order
    Table->setWordWrap(false);
    Table->setAlternatingRowColors(true);
    Table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows of one height, columns of set widths: nothing measures tens of thousands of rows.
    QHeaderView *rows = Table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();
    QHeaderView *columns = Table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    for (int c = 0; c < ResultsTable::ColumnCount; ++c)
        columns->resizeSection(c, fontMetrics().averageCharWidth() * ColumnChars[c] + 12);
    columns->setStretchLastSection(true);
    layout->addWidget(Table, 1);
    setCentralWidget(central);

    ToolBar = addToolBar(QStringLiteral("Ergebnisse"));
    ToolBar->setObjectName(QStringLiteral("ResultsToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActRefresh = new QAction(QStringLiteral("Aktualisieren"), this);
    ActRefresh->setObjectName(QStringLiteral("ActRefresh"));
    ActRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    ActRefresh->setShortcutContext(Qt::WindowShortcut);
    ActRefresh->setToolTip(QStringLiteral("Die Ergebnisse neu lesen (F5)"));
    ActDelete = new QAction(QStringLiteral("Löschen"), this);
    ActDelete->setObjectName(QStringLiteral("ActDelete"));
    ActDelete->setShortcut(QKeySequence::Delete);
    // Only while the table has the focus: in a cell's editor the key deletes a character.
    ActDelete->setShortcutContext(Qt::WidgetShortcut);
    ActDelete->setToolTip(QStringLiteral("Die gewählten Zeilen löschen (Entf)"));
    ToolBar->addAction(ActRefresh);
    ToolBar->addSeparator();
    ToolBar->addAction(ActDelete);
    addAction(ActRefresh);
    Table->addAction(ActDelete);

    LbCount = new QLabel(this);
    LbCount->setObjectName(QStringLiteral("LbCount"));
    m_waiting = new QLabel(this);
    m_waiting->setObjectName(QStringLiteral("LbWaiting"));
    statusBar()->addWidget(LbCount, 1);
    statusBar()->addPermanentWidget(m_waiting);

    connect(EdSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->SetSearchText(text);
        updateCount();
    });
    connect(ActRefresh, &QAction::triggered, this, lb::showingErrors([this] { Refresh(); }));
    connect(ActDelete, &QAction::triggered, this, lb::showingErrors([this] { DeleteSelectedRows(); }));
    connect(Table, &QWidget::customContextMenuRequested, this, &ResultsWindow::showContextMenu);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit SelectionChanged(); });
    connect(m_results, &ResultsTableModel::AboutToLoad, this, [this] { rememberPlace(); });
    connect(m_results, &ResultsTableModel::Loaded, this, [this] {
        m_waiting->clear();
        restorePlace();
        updateCount();
        emit SelectionChanged();
    });
    connect(m_results, &QAbstractItemModel::rowsRemoved, this, [this] { updateCount(); });
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, [this] { updateCount(); });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, [this] { updateCount(); });
    connect(m_results, &ResultsTableModel::ChangesWaiting, this, [this](bool waiting) {
        m_waiting->setText(waiting ? QStringLiteral("Änderungen werden gespeichert, sobald der laufende Befehl "
                                                    "beendet ist.")
                                   : QString());
    });
    updateCount();
}

ResultsWindow::~ResultsWindow() = default;

void ResultsWindow::Open()
{
    show();
    raise();
    activateWindow();
    Refresh();
}

void ResultsWindow::Refresh()
{
    if (!m_results->Reload(m_resultsPath()))
        m_waiting->setText(QStringLiteral("Die Ergebnisse werden gelesen, sobald der laufende Befehl beendet ist."));
}

bool ResultsWindow::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && isVisible() && m_results->ChangedOnDisk()
        && !m_results->HasPendingChanges())
        lb::runShowingErrors([this] { Refresh(); });
    return QMainWindow::event(event);
}

void ResultsWindow::updateCount()
{
    const int all = m_results->RecordCount();
    const int shown = m_filter->rowCount();
    if (m_filter->SearchText().trimmed().isEmpty())
        LbCount->setText(number(all) + QStringLiteral(" Teilnehmer"));
    else
        LbCount->setText(number(shown) + QStringLiteral(" von ") + number(all)
                         + (all == 1 ? QStringLiteral(" Teilnehmer") : QStringLiteral(" Teilnehmern")));
}

std::vector<int> ResultsWindow::SelectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex &index : Table->selectionModel()->selectedRows())
        rows.push_back(m_filter->mapToSource(index).row());
    // The results model holds the print order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<qint64> ResultsWindow::SelectedRowIds() const
{
    QList<qint64> ids;
    for (int row : SelectedRows())
        ids << m_results->RowId(row);
    return ids;
}

void ResultsWindow::SelectRowIds(const QList<qint64> &rowIds)
{
    std::vector<int> rows;
    for (qint64 id : rowIds) {
        const int source = m_results->RowOf(id);
        if (source < 0)
            continue;
        const QModelIndex index = m_filter->mapFromSource(m_results->index(source, 0));
        if (index.isValid())
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    // Neighbouring rows become one range: choosing thousands of rows stays quick.
    QItemSelection selection;
    const int lastColumn = m_filter->columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        selection.select(m_filter->index(rows[i], 0), m_filter->index(rows[j], lastColumn));
        i = j + 1;
    }
    QItemSelectionModel *model = Table->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!rows.empty()) {
        const QModelIndex first = m_filter->index(rows.front(), 0);
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        Table->scrollTo(first);
    }
}

void ResultsWindow::rememberPlace()
{
    m_placeSelection = SelectedRowIds();
    const QModelIndex current = m_filter->mapToSource(Table->currentIndex());
    m_placeCurrent = current.isValid() ? m_results->RowId(current.row()) : -1;
    m_placeColumn = current.isValid() ? current.column() : 0;
}

void ResultsWindow::restorePlace()
{
    if (!m_placeSelection.isEmpty())
        SelectRowIds(m_placeSelection);
    const int source = m_placeCurrent >= 0 ? m_results->RowOf(m_placeCurrent) : -1;
    if (source >= 0) {
        const QModelIndex current = m_filter->mapFromSource(m_results->index(source, m_placeColumn));
        if (current.isValid()) {
            Table->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            Table->scrollTo(current);
        }
    }
    m_placeSelection.clear();
    m_placeCurrent = -1;
}

void ResultsWindow::AddRowAction(QAction *action)
{
    m_rowActions << action;
    ToolBar->insertAction(ActDelete, action);
}

void ResultsWindow::showContextMenu(const QPoint &position)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ResultsContextMenu"));
    for (QAction *action : std::as_const(m_rowActions))
        menu.addAction(action);
    if (!m_rowActions.isEmpty())
        menu.addSeparator();
    menu.addAction(ActDelete);
    menu.exec(Table->viewport()->mapToGlobal(position));
}

void ResultsWindow::DeleteSelectedRows()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QString question;
    if (rows.size() == 1) {
        const int row = rows.front();
        QString who = m_results->Value(row, ResultsTable::Name);
        const QString first = m_results->Value(row, ResultsTable::Vorname);
        if (!first.isEmpty())
            who += (who.isEmpty() ? QString() : QStringLiteral(", ")) + first;
        QStringList details;
        if (!m_results->Value(row, ResultsTable::AthleteID).isEmpty())
            details << QStringLiteral("Startnr. ") + m_results->Value(row, ResultsTable::AthleteID);
        if (!m_results->Value(row, ResultsTable::Lauf).isEmpty())
            details << m_results->Value(row, ResultsTable::Lauf);
        if (!details.isEmpty())
            who += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')');
        question = QStringLiteral("Soll die Zeile „%1“ aus den Ergebnissen gelöscht werden?").arg(who.trimmed());
    } else {
        question = QStringLiteral("Sollen die %1 gewählten Zeilen aus den Ergebnissen gelöscht werden?")
                       .arg(number(int(rows.size())));
    }
    const lb::MessageAnswer answer =
        lb::showMessage({lb::MessageIcon::Question, WindowTitle, question, lb::MessageButtons::YesNo});
    if (answer != lb::MessageAnswer::Yes)
        return;
    m_results->DeleteRows(rows);
}
