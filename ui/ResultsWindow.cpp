/*
 * Shows the race results in a table that can be searched, sorted and edited, and prints, previews,
 * saves as PDF or deletes the chosen rows. Records pass from the results model, which holds the
 * print order, through the filter model to the table, so a row number of the table must be mapped
 * back before the results model is asked about it. The model's work goes through the command gate
 * and output goes to the output commands; both may run later than the click, so callbacks check
 * that the window still exists. A reload is framed by rememberPlace and restorePlace, which carry
 * the selection and the current cell across by row id. The status line and the enabled actions are
 * derived anew from the models and the selection after changes.
 */
#include "ui/ResultsWindow.h"

#include "certificate/CertificatePdf.h"
#include "certificate/CommandGate.h"
#include "certificate/OutputCommands.h"
#include "certificate/PdfRenderer.h"
#include "store/ResultsFilterModel.h"
#include "store/ResultsTableModel.h"
#include "store/UserMessages.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Also the title of the message boxes this window opens, for problems the model reports and for
// the question before deleting.
const QString WindowTitle = QStringLiteral("Ergebnisse");

// Starting widths of the columns in average characters, in the order of ResultsTable::Column.
constexpr int ColumnChars[ResultsTable::ColumnCount] = {18, 6, 6, 8, 9, 18, 15, 24, 10};

// Counts are written with the German thousands separator whatever the system's locale is: 12345
// becomes "12.345".
QString number(int n)
{
    return QLocale(QLocale::German).toString(n);
}

}   // namespace

// The path comes as a function and not as a string because Refresh asks for it at each reading, so
// a path that changes while the window exists is followed. The order below matters: the models
// come before the table that shows them, and the connections come last, when the widgets and
// actions they use exist.
ResultsWindow::ResultsWindow(CommandGate &gate, std::function<QString()> resultsPath, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_gate(&gate), m_resultsPath(std::move(resultsPath))
{
    setObjectName(QStringLiteral("ResultsWindow"));
    setWindowTitle(WindowTitle);
    resize(900, 600);

    m_results = new ResultsTableModel(this);
    m_results->setObjectName(QStringLiteral("ResultsModel"));
    QPointer<ResultsWindow> self(this);
    // The model does not run its work itself but hands it to this runner, and the gate runs it now
    // or after the command in progress. The guarded pointer is needed because the runner is a
    // stored function: if the window or the gate is gone when it is called, the work is dropped.
    m_results->SetRunner([self](std::function<void()> work) {
        if (self && self->m_gate)
            self->m_gate->RunOrDefer(std::move(work));
    });
    // The table sees only this model. Searching and sorting change its rows and leave the row
    // numbers of the results model as they are.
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
    // Typing on a current cell opens its editor too, so plain letter keys in the table start an
    // edit.
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    // The print order until a heading is clicked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Qt sorts at once by the current indicator when sorting is switched on. The indicator
    // therefore has to be at -1 before this call, or the table would start sorted by a column.
    Table->setSortingEnabled(true);
    Table->setWordWrap(false);
    Table->setAlternatingRowColors(true);
    Table->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows of one height, columns of set widths: nothing measures tens of thousands of rows.
    QHeaderView *rows = Table->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The height follows the window's font, with 6 pixels to spare, since fixed rows do not grow
    // with their contents.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->hide();
    QHeaderView *columns = Table->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setHighlightSections(false);
    // With an average character width of 7 pixels the first column gets 7 * 18 + 12 = 138 pixels.
    // These are starting widths: fitColumns may widen them after a load, and the user can drag
    // them.
    for (int c = 0; c < ResultsTable::ColumnCount; ++c)
        columns->resizeSection(c, fontMetrics().averageCharWidth() * ColumnChars[c] + 12);
    // The last column takes the space left over on the right, so its starting width counts only as
    // long as the others leave no more room.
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
    ActSelectRace = new QAction(QStringLiteral("alle dieses Laufs"), this);
    ActSelectRace->setObjectName(QStringLiteral("ActSelectRace"));
    ActSelectRace->setToolTip(QStringLiteral("Alle Zeilen des Laufs der aktuellen Zeile wählen"));
    ActPreview = new QAction(QStringLiteral("Vorschau"), this);
    ActPreview->setObjectName(QStringLiteral("ActPreview"));
    ActPreview->setToolTip(QStringLiteral("Die Urkunden der gewählten Zeilen in der Vorschau zeigen"));
    ActPrint = new QAction(QStringLiteral("Drucken"), this);
    ActPrint->setObjectName(QStringLiteral("ActPrint"));
    ActPrint->setShortcut(QKeySequence::Print);
    ActPrint->setShortcutContext(Qt::WindowShortcut);
    ActPrint->setToolTip(QStringLiteral("Die Urkunden der gewählten Zeilen auf dem Drucker des Hauptfensters drucken"));
    ActAddRow = new QAction(QStringLiteral("Zeile hinzufügen"), this);
    ActAddRow->setObjectName(QStringLiteral("ActAddRow"));
    ActAddRow->setToolTip(QStringLiteral("Eine Zeile für einen vergessenen Teilnehmer eines Laufs hinzufügen"));
    ActUndo = new QAction(QStringLiteral("Rückgängig"), this);
    ActUndo->setObjectName(QStringLiteral("ActUndo"));
    ActUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActUndo->setShortcutContext(Qt::WindowShortcut);
    ActUndo->setToolTip(QStringLiteral("Die letzte Änderung zurücknehmen (Strg+Z)"));
    ActRedo = new QAction(QStringLiteral("Wiederholen"), this);
    ActRedo->setObjectName(QStringLiteral("ActRedo"));
    ActRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    ActRedo->setShortcutContext(Qt::WindowShortcut);
    ActRedo->setToolTip(QStringLiteral("Die zurückgenommene Änderung wiederholen (Strg+Y)"));
    ActPrintOrder = new QAction(QStringLiteral("Druckreihenfolge"), this);
    ActPrintOrder->setObjectName(QStringLiteral("ActPrintOrder"));
    ActPrintOrder->setToolTip(QStringLiteral("Die Zeilen wieder in der Reihenfolge des Drucks zeigen"));
    // One menu serves the toolbar button and the selection menu through its menuAction. Disabling
    // that action greys the whole submenu in both places.
    auto *pdfMenu = new QMenu(QStringLiteral("Als PDF speichern ..."), this);
    pdfMenu->setObjectName(QStringLiteral("MenuSavePdf"));
    ActSavePdf = pdfMenu->menuAction();
    ActSavePdf->setObjectName(QStringLiteral("ActSavePdf"));
    ActSavePdf->setToolTip(QStringLiteral("Die Urkunden der gewählten Zeilen als PDF speichern"));
    ActSavePdfOne = pdfMenu->addAction(QStringLiteral("Alle in eine PDF-Datei ..."));
    ActSavePdfOne->setObjectName(QStringLiteral("ActSavePdfOne"));
    ActSavePdfEach = pdfMenu->addAction(QStringLiteral("Je Teilnehmer eine PDF-Datei ..."));
    ActSavePdfEach->setObjectName(QStringLiteral("ActSavePdfEach"));
    pdfMenu->addSeparator();
    ActPdfA = pdfMenu->addAction(QStringLiteral("PDF/A (Archiv)"));
    ActPdfA->setObjectName(QStringLiteral("ActPdfA"));
    // Only a switch: nothing is connected to it. The two save methods read its state when the user
    // starts a save.
    ActPdfA->setCheckable(true);
    ActPdfA->setToolTip(QStringLiteral("Die PDF-Dateien als PDF/A-1b für die Archivierung schreiben"));

    ToolBar->addAction(ActRefresh);
    ToolBar->addAction(ActPrintOrder);
    ToolBar->addSeparator();
    ToolBar->addAction(ActUndo);
    ToolBar->addAction(ActRedo);
    ToolBar->addAction(ActAddRow);
    ToolBar->addSeparator();
    ToolBar->addAction(ActSelectRace);
    ToolBar->addSeparator();
    ToolBar->addAction(ActPreview);
    ToolBar->addAction(ActPrint);
    ToolBar->addAction(ActSavePdf);
    // ActSavePdf has no action of its own, only its submenu, so a click on the button has to open
    // the menu at once.
    if (auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(ActSavePdf)))
        button->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addSeparator();
    ToolBar->addAction(ActDelete);
    // Added to the window itself as well, so that their shortcuts do not depend on the toolbar
    // being shown.
    addAction(ActRefresh);
    addAction(ActPrint);
    addAction(ActUndo);
    addAction(ActRedo);
    // A widget shortcut works only through a widget that holds the action, so the table must be
    // given it for the delete key to work there.
    Table->addAction(ActDelete);

    MenuSelection = menuBar()->addMenu(QStringLiteral("&Auswahl"));
    MenuSelection->setObjectName(QStringLiteral("MenuSelection"));
    MenuSelection->addAction(ActSelectRace);
    MenuSelection->addSeparator();
    MenuSelection->addAction(ActPreview);
    MenuSelection->addAction(ActPrint);
    MenuSelection->addMenu(pdfMenu);
    MenuSelection->addSeparator();
    MenuSelection->addAction(ActDelete);
    QMenu *editMenu = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    editMenu->setObjectName(QStringLiteral("MenuEdit"));
    editMenu->addAction(ActUndo);
    editMenu->addAction(ActRedo);
    editMenu->addSeparator();
    editMenu->addAction(ActAddRow);
    editMenu->addAction(ActPrintOrder);

    LbCount = new QLabel(this);
    LbCount->setObjectName(QStringLiteral("LbCount"));
    m_waiting = new QLabel(this);
    m_waiting->setObjectName(QStringLiteral("LbWaiting"));
    statusBar()->addWidget(LbCount, 1);
    statusBar()->addPermanentWidget(m_waiting);

    // The count is refreshed here explicitly because its wording depends on the search text: a
    // search that hides no row inserts and removes none, yet the text changes from the plain total
    // to "x von y".
    connect(EdSearch, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->SetSearchText(text);
        updateCount();
    });
    connect(ActRefresh, &QAction::triggered, this, lb::showingErrors([this] { Refresh(); }));
    connect(ActDelete, &QAction::triggered, this, lb::showingErrors([this] { DeleteSelectedRows(); }));
    connect(ActAddRow, &QAction::triggered, this, lb::showingErrors([this] { AskRaceAndAddRow(); }));
    connect(ActUndo, &QAction::triggered, this, lb::showingErrors([this] { m_results->Undo(); }));
    connect(ActRedo, &QAction::triggered, this, lb::showingErrors([this] { m_results->Redo(); }));
    connect(ActPrintOrder, &QAction::triggered, this, lb::showingErrors([this] { ShowPrintOrder(); }));
    connect(m_results, &ResultsTableModel::UndoChanged, this, [this] { updateActions(); });
    connect(Table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { updateActions(); });
    connect(ActSelectRace, &QAction::triggered, this, lb::showingErrors([this] { SelectCurrentRace(); }));
    connect(ActPreview, &QAction::triggered, this, lb::showingErrors([this] { PreviewSelected(); }));
    connect(ActPrint, &QAction::triggered, this, lb::showingErrors([this] { PrintSelected(); }));
    connect(ActSavePdfOne, &QAction::triggered, this, lb::showingErrors([this] { SaveSelectedAsOnePdf(); }));
    connect(ActSavePdfEach, &QAction::triggered, this, lb::showingErrors([this] { SaveSelectedAsPdfPerAthlete(); }));
    connect(this, &ResultsWindow::SelectionChanged, this, [this] { updateActions(); });
    connect(Table, &QWidget::customContextMenuRequested, this, &ResultsWindow::showContextMenu);
    // Setting a model on the view gives it a new selection model, so this connection has to come
    // after setModel. A later setModel would need it made again.
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateCount();
        emit SelectionChanged();
    });
    connect(m_results, &ResultsTableModel::ProblemMet, this,
            [](ResultsTableModel::Severity severity, const QString &text) {
                const lb::MessageIcon icon = severity == ResultsTableModel::Severity::Warning ? lb::MessageIcon::Warning
                                                                                              : lb::MessageIcon::Error;
                lb::showMessage({icon, WindowTitle, text, lb::MessageButtons::Ok});
            });
    // This must run while the old rows are still there, because the row numbers of the selection
    // are turned into row ids through them.
    connect(m_results, &ResultsTableModel::AboutToLoad, this, [this] { rememberPlace(); });
    // The place is restored before the count is written, since the count includes the chosen rows.
    // SelectionChanged is emitted here as well because Qt clears a selection without a signal when
    // a model is reset, and the actions would otherwise keep their old state.
    connect(m_results, &ResultsTableModel::Loaded, this, [this] {
        m_waiting->clear();
        restorePlace();
        fitColumns();
        updateCount();
        emit SelectionChanged();
    });
    connect(m_results, &QAbstractItemModel::rowsRemoved, this, [this] { updateCount(); });
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, [this] { updateCount(); });
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, [this] { updateCount(); });
    // The same label also carries the notice from Refresh about a reading that waits. Whichever is
    // set last is shown, and the end of the waiting clears it.
    connect(m_results, &ResultsTableModel::ChangesWaiting, this, [this](bool waiting) {
        m_waiting->setText(waiting ? QStringLiteral("Änderungen werden gespeichert, sobald der laufende Befehl "
                                                    "beendet ist.")
                                   : QString());
    });
    // No signal has come yet, so the empty count and the greyed actions are set by hand once.
    updateCount();
    updateActions();
}

ResultsWindow::~ResultsWindow() = default;

// Until commands are set, and again after a null pointer is passed, the preview, print and PDF
// actions stay greyed; the rest of the window works without them.
void ResultsWindow::SetOutputCommands(OutputCommands *commands)
{
    m_commands = commands;
    updateActions();
}

// Works everything out anew from the present state, so it can be called at any time and in any
// order. Output needs a selection, the output commands and the gate together. ActDelete is not
// switched here; DeleteSelectedRows itself returns when no row is chosen.
void ResultsWindow::updateActions()
{
    const bool chosen = Table->selectionModel()->hasSelection();
    const bool output = chosen && m_commands && m_gate;
    ActSelectRace->setEnabled(chosen);
    ActUndo->setEnabled(m_results->CanUndo());
    ActRedo->setEnabled(m_results->CanRedo());
    ActAddRow->setEnabled(m_results->RecordCount() > 0);
    // A section of -1 means that no heading sorts the table, so there is nothing to go back from.
    ActPrintOrder->setEnabled(Table->horizontalHeader()->sortIndicatorSection() >= 0);
    for (QAction *action : {ActPreview, ActPrint, ActSavePdf, ActSavePdfOne, ActSavePdfEach})
        action->setEnabled(output);
}

// Serves for the first opening and for bringing an open window to the front; both read the results
// again.
void ResultsWindow::Open()
{
    show();
    raise();
    activateWindow();
    Refresh();
}

// A false result from Reload is shown as a reading that has to wait for the running command. The
// notice stays until the model's Loaded signal clears the label.
void ResultsWindow::Refresh()
{
    if (!m_results->Reload(m_resultsPath()))
        m_waiting->setText(QStringLiteral("Die Ergebnisse werden gelesen, sobald der laufende Befehl beendet ist."));
}

bool ResultsWindow::event(QEvent *event)
{
    // Coming back to the window reads the results again if the file has changed meanwhile. While
    // changes of the user still wait to be saved, no reading is started from here. The event goes
    // on to the base class in either case.
    if (event->type() == QEvent::WindowActivate && isVisible() && m_results->ChangedOnDisk()
        && !m_results->HasPendingChanges())
        lb::runShowingErrors([this] { Refresh(); });
    return QMainWindow::event(event);
}

// With 1234 records and 3 rows chosen the text is "1.234 Teilnehmer, 3 ausgewählt"; with a search
// that leaves 12 rows it begins "12 von 1.234 Teilnehmern". A search text of blanks alone counts
// as no search.
void ResultsWindow::updateCount()
{
    const int all = m_results->RecordCount();
    const int shown = m_filter->rowCount();
    QString text;
    if (m_filter->SearchText().trimmed().isEmpty())
        text = number(all) + QStringLiteral(" Teilnehmer");
    else
        text = number(shown) + QStringLiteral(" von ") + number(all)
            + (all == 1 ? QStringLiteral(" Teilnehmer") : QStringLiteral(" Teilnehmern"));
    const int chosen = int(Table->selectionModel()->selectedRows().size());
    if (chosen > 0)
        text += QStringLiteral(", ") + number(chosen) + QStringLiteral(" ausgewählt");
    LbCount->setText(text);
}

// Columns only ever grow here, so a width the user has dragged wider survives a reload. A column
// of 138 pixels whose contents need 120 is set back to 138; if they need 170 it stays at 170.
void ResultsWindow::fitColumns()
{
    QHeaderView *columns = Table->horizontalHeader();
    for (int c = 0; c < ResultsTable::ColumnCount; ++c) {
        // The view measures a sample of the rows (the header's resize precision), not all of them.
        const int before = columns->sectionSize(c);
        Table->resizeColumnToContents(c);
        if (columns->sectionSize(c) < before)
            columns->resizeSection(c, before);
    }
}

void ResultsWindow::ShowPrintOrder()
{
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Column -1 means unsorted, which lets the order of the results model through again, and that
    // is the print order.
    m_filter->sort(-1);
    updateActions();
}

void ResultsWindow::AskRaceAndAddRow()
{
    const auto races = m_results->Races();
    // Without races there is none to offer, and the new row could not be assigned to one.
    if (races.empty())
        return;
    QStringList names;
    for (const auto &race : races)
        names << race.second;
    // The race of the current row is proposed.
    int proposed = 0;
    // With no current cell the mapped index is invalid and the first race stays proposed. The same
    // happens when the row's id and race name are not found together among the races.
    const QModelIndex current = m_filter->mapToSource(Table->currentIndex());
    if (current.isValid()) {
        const std::pair<QString, QString> race {m_results->RaceId(current.row()),
                                                m_results->Value(current.row(), ResultsTable::Lauf)};
        const auto found = std::find(races.begin(), races.end(), race);
        if (found != races.end())
            proposed = int(found - races.begin());
    }
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AddRowRace"));
    dialog.setWindowTitle(QStringLiteral("Zeile hinzufügen"));
    dialog.setLabelText(QStringLiteral("Lauf des Teilnehmers:"));
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(names.value(proposed));
    dialog.setOkButtonText(QStringLiteral("Hinzufügen"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog returns only the chosen text, so its place in the list has to be looked up to get
    // the race's id.
    const int chosen = int(names.indexOf(dialog.textValue()));
    if (chosen < 0)
        return;
    AddRowToRace(races[size_t(chosen)].first, races[size_t(chosen)].second);
}

// The model calls back with the id of the new row once it exists, which may be after a running
// command. The window may have been closed by then, hence the guarded pointer. The user then lands
// in the name cell with its editor open.
void ResultsWindow::AddRowToRace(const QString &raceId, const QString &lauf)
{
    QPointer<ResultsWindow> self(this);
    m_results->AddRow(raceId, lauf, [self](qint64 rowId) {
        if (!self)
            return;
        // A search would hide the empty row.
        if (!self->m_filter->SearchText().isEmpty())
            self->EdSearch->clear();
        // The search must be cleared first: SelectRowIds skips rows the filter hides, and the name
        // cell could not be mapped to the table.
        self->SelectRowIds({rowId});
        const int source = self->m_results->RowOf(rowId);
        const QModelIndex name = self->m_filter->mapFromSource(self->m_results->index(source, ResultsTable::Name));
        if (name.isValid()) {
            self->Table->setCurrentIndex(name);
            self->Table->setFocus();
            self->Table->edit(name);
        }
    });
}

// Returns row numbers of the results model in ascending order, whatever the table is sorted by. If
// the chosen table rows 0 and 2 stand for rows 7 and 3 of the model, the result is 3, 7.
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

// Ids in print order. Unlike row numbers they can be looked up again after a reload with RowOf.
QList<qint64> ResultsWindow::SelectedRowIds() const
{
    QList<qint64> ids;
    for (int row : SelectedRows())
        ids << m_results->RowId(row);
    return ids;
}

// Replaces the selection by the rows with these ids. Ids that no longer exist and rows hidden by
// the search are left out silently; if none remains, the selection ends up empty and the current
// cell is not moved.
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
    // The shown rows 2, 3, 4 and 9 give two ranges, 2 to 4 and 9 to 9. The inner loop moves j on
    // while the next row is at most one further, which also takes in an id that was passed twice.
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
        // NoUpdate moves the current cell without touching the selection just made.
        model->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        Table->scrollTo(first);
    }
}

// Keeps ids instead of indexes, because row numbers and indexes of the old contents mean nothing
// after a load. A current id of -1 stands for no current cell.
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
    // Comes after SelectRowIds, which makes the first chosen row the current one. If the
    // remembered row is gone or hidden, that first row simply stays current.
    const int source = m_placeCurrent >= 0 ? m_results->RowOf(m_placeCurrent) : -1;
    if (source >= 0) {
        const QModelIndex current = m_filter->mapFromSource(m_results->index(source, m_placeColumn));
        if (current.isValid()) {
            Table->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            Table->scrollTo(current);
        }
    }
    // The remembered place is for one load only.
    m_placeSelection.clear();
    m_placeCurrent = -1;
}

void ResultsWindow::showContextMenu(const QPoint &position)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("ResultsContextMenu"));
    menu.addAction(ActSelectRace);
    menu.addSeparator();
    menu.addAction(ActPreview);
    menu.addAction(ActPrint);
    menu.addAction(ActSavePdf);
    menu.addSeparator();
    menu.addAction(ActDelete);
    // The position of the signal is relative to the viewport, not to the table with its headings.
    // The actions belong to the window, so they outlive this local menu.
    menu.exec(Table->viewport()->mapToGlobal(position));
}

// Goes through the results model and not the table, so rows that a search was hiding are chosen
// too.
void ResultsWindow::SelectCurrentRace()
{
    QModelIndex current = Table->currentIndex();
    // Rows can be chosen without a current cell; the first chosen one then names the race.
    if (!current.isValid() && Table->selectionModel()->hasSelection())
        current = Table->selectionModel()->selectedRows().constFirst();
    if (!current.isValid())
        return;
    const int source = m_filter->mapToSource(current).row();
    // The id and column are kept because clearing the search and choosing the rows below both
    // disturb the table's own indexes.
    const qint64 currentId = m_results->RowId(source);
    const int column = current.column();
    const QString race = m_results->Value(source, ResultsTable::Lauf);
    // Every row of the race shown, so that every one can be chosen.
    if (!m_filter->SearchText().isEmpty())
        EdSearch->clear();
    QList<qint64> rows;
    for (int row = 0; row < m_results->RecordCount(); ++row)
        if (CertificateSelection::SameRace(m_results->Value(row, ResultsTable::Lauf), race))
            rows << m_results->RowId(row);
    SelectRowIds(rows);
    // The current row stays where it was.
    const QModelIndex again = m_filter->mapFromSource(m_results->index(m_results->RowOf(currentId), column));
    if (again.isValid()) {
        Table->selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
        Table->scrollTo(again);
    }
}

void ResultsWindow::PreviewSelected()
{
    runForChosen(SelectionRun::Output::Preview);
}

void ResultsWindow::PrintSelected()
{
    runForChosen(SelectionRun::Output::Printer);
}

// The target is asked for before the run is handed over, so a run that has to wait needs no more
// answers. The check of the action covers calls that do not come through the menu.
void ResultsWindow::SaveSelectedAsOnePdf()
{
    if (!ActSavePdfOne->isEnabled())
        return;
    const QString file = askPdfTarget(false);
    if (file.isEmpty())
        return;
    // The file and the PDF/A switch are copied into the function. Switching PDF/A while the run
    // still waits does not change this save.
    runForChosen(SelectionRun::Output::Document,
                 [file, pdfa = ActPdfA->isChecked()](const ReportDocument &document, const PdfRenderer &info,
                                                     const SelectionRun &) {
                     // The settings arrive read-only, so the PDF/A choice is made on a copy.
                     PdfRenderer settings = info;
                     settings.PdfA = pdfa;
                     CertificatePdf::WriteDocument(document, settings, file);
                     const int pages = int(document.pages.size());
                     return (pages == 1 ? QStringLiteral("1 Urkunde gespeichert in „%2“.")
                                        : QStringLiteral("%1 Urkunden gespeichert in „%2“."))
                         .arg(number(pages), QDir::toNativeSeparators(file));
                 });
}

void ResultsWindow::SaveSelectedAsPdfPerAthlete()
{
    if (!ActSavePdfEach->isEnabled())
        return;
    const QString folder = askPdfTarget(true);
    if (folder.isEmpty())
        return;
    runForChosen(SelectionRun::Output::Document,
                 [folder, pdfa = ActPdfA->isChecked()](const ReportDocument &document, const PdfRenderer &info,
                                                       const SelectionRun &run) {
                     PdfRenderer settings = info;
                     settings.PdfA = pdfa;
                     // The writer gets the rows of the run along with the document, and the size
                     // of what it returns is taken as the number of files.
                     const int files = int(CertificatePdf::WriteEach(document, run.Rows(), settings, folder).size());
                     return (files == 1 ? QStringLiteral("1 PDF-Datei gespeichert im Ordner „%2“.")
                                        : QStringLiteral("%1 PDF-Dateien gespeichert im Ordner „%2“."))
                         .arg(number(files), QDir::toNativeSeparators(folder));
                 });
}

// The common path of preview, print and both PDF saves. An empty writePdf means that no document
// handler is attached to the run.
void ResultsWindow::runForChosen(SelectionRun::Output output, PdfWriter writePdf)
{
    const std::vector<int> rows = SelectedRows();
    if (!m_commands || !m_gate || rows.empty())
        return;
    statusBar()->clearMessage();
    // The rows as shown: should the timing software replace the table before the run, a rowid
    // that then names another athlete is not printed for the one chosen here.
    QHash<qint64, CertificateSelection::SeenRow> seen;
    for (int row : rows)
        seen.insert(m_results->RowId(row),
                    {m_results->Value(row, ResultsTable::AthleteID), m_results->Value(row, ResultsTable::Name),
                     m_results->Value(row, ResultsTable::Vorname), m_results->Value(row, ResultsTable::Lauf)});
    // Shared because the run may be carried out long after this method has returned.
    auto run = std::make_shared<SelectionRun>(CertificateSelection::Rows(seen), output);
    if (writePdf) {
        QPointer<ResultsWindow> self(this);
        // The PDF is written even if the window has been closed meanwhile, since the writer holds
        // only copied values; just the message in the status bar is then left out.
        run->OnDocument = [self, writePdf = std::move(writePdf)](const ReportDocument &document,
                                                                 const PdfRenderer &info, const SelectionRun &chosen) {
            const QString written = writePdf(document, info, chosen);
            if (self)
                self->statusBar()->showMessage(written);
        };
    }
    // Now, or after the running command; the rows are found again by their values then.
    m_commands->RunSelectionOrDefer(OutputKind::Print, run);
}

// Asks for a folder or for a file name and returns an empty string when the user cancels. Both
// kinds share the remembered folder, so each dialog opens where the last target was chosen; the
// first one opens in the documents folder.
QString ResultsWindow::askPdfTarget(bool folder)
{
    QFileDialog dialog(this,
                       folder ? QStringLiteral("Ordner für die PDF-Urkunden wählen")
                              : QStringLiteral("Urkunden als PDF speichern"));
    dialog.setObjectName(QStringLiteral("PdfSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(m_pdfFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                              : m_pdfFolder);
    if (folder) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(QStringLiteral("PDF-Dateien (*.pdf)"));
        // A name typed without an ending gets one: "Lauf" becomes "Lauf.pdf".
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.selectFile(QStringLiteral("Urkunden.pdf"));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString chosen = QDir::cleanPath(dialog.selectedFiles().constFirst());
    // For a file its folder is remembered: "/daten/Urkunden.pdf" leaves "/daten".
    m_pdfFolder = folder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

void ResultsWindow::DeleteSelectedRows()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    QString question;
    // A single row is named in the question, built only from the fields that are filled: name
    // "Muster", first name "Anna", number 12 and race "10 km" give "Muster, Anna (Startnr. 12, 10
    // km)". Without any name the text would start with the blank before the bracket, which
    // trimmed() removes.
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
    // Every answer other than yes leaves the results as they are.
    if (answer != lb::MessageAnswer::Yes)
        return;
    m_results->DeleteRows(rows);
}
