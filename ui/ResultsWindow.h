#pragma once
// The results window "Ergebnisse": the rows of the configured results file in print order,
// a search field that filters as one types, columns sorted by a click on their heading
// ("Druckreihenfolge" returns to the print order), cells corrected in place, rows added for a
// race or deleted after a question, and the edits undone and redone (Ctrl+Z, Ctrl+Y).
// Reading and writing wait for a running command (the command gate).
//
// The certificates of the chosen rows ("Vorschau", "Drucken", "Als PDF speichern ...") are
// the print run restricted to those rows, run through the output commands: at once or, like
// the whole-table commands, after a running command has ended.

#include "certificate/SelectionRun.h"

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
class CommandGate;
class OutputCommands;

class ResultsWindow : public QMainWindow
{
    Q_OBJECT
public:
    // resultsPath gives the configured results file each time the window reads it.
    ResultsWindow(CommandGate &gate, std::function<QString()> resultsPath, QWidget *parent = nullptr);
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

    // The output commands the certificates of chosen rows run through (the data module's,
    // whose gate the window waits on); without them those commands stay disabled.
    void SetOutputCommands(OutputCommands *commands);

    // Chooses every row of the current row's race ("alle dieses Laufs"); a search is cleared
    // first, so that none of them stays hidden.
    void SelectCurrentRace();
    // The certificates of the chosen rows in the preview, on the printer of the main window's
    // status bar, or written as PDF: one document with all of them in print order, or one file
    // per athlete in a folder under the web export's names (each asks for the file or folder).
    void PreviewSelected();
    void PrintSelected();
    void SaveSelectedAsOnePdf();
    void SaveSelectedAsPdfPerAthlete();

    // Asks, then deletes the chosen rows (also the "Löschen" action and the Delete key).
    void DeleteSelectedRows();
    // "Zeile hinzufügen": asks for the race among those of the table, then adds a row to it.
    void AskRaceAndAddRow();
    // Adds a row to the race, then makes it current with its name cell open for typing.
    void AddRowToRace(const QString &raceId, const QString &lauf);
    // Back to the print order after a sort by a column.
    void ShowPrintOrder();

    ResultsTableModel &Results() const { return *m_results; }
    ResultsFilterModel &Filter() const { return *m_filter; }
    QTableView *Table = nullptr;
    QLineEdit *EdSearch = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *ActRefresh = nullptr;       // "Aktualisieren", F5
    QAction *ActDelete = nullptr;        // "Löschen", Delete key
    QAction *ActAddRow = nullptr;        // "Zeile hinzufügen"
    QAction *ActUndo = nullptr;          // "Rückgängig", Ctrl+Z
    QAction *ActRedo = nullptr;          // "Wiederholen", Ctrl+Y
    QAction *ActPrintOrder = nullptr;    // "Druckreihenfolge"
    QAction *ActSelectRace = nullptr;    // "alle dieses Laufs"
    QAction *ActPreview = nullptr;       // "Vorschau"
    QAction *ActPrint = nullptr;         // "Drucken", Ctrl+P
    QAction *ActSavePdf = nullptr;       // "Als PDF speichern ...": the menu of the two below
    QAction *ActSavePdfOne = nullptr;    // "Alle in eine PDF-Datei ..."
    QAction *ActSavePdfEach = nullptr;   // "Je Teilnehmer eine PDF-Datei ..."
    QAction *ActPdfA = nullptr;          // "PDF/A (Archiv)": a tick for both of the above
    QMenu *MenuSelection = nullptr;      // "Auswahl" in the window's menu bar
    QLabel *LbCount = nullptr;           // "12 von 512 Teilnehmern, 3 ausgewählt"

signals:
    // The choice of rows changed (also after the rows were read again).
    void SelectionChanged();

protected:
    // Coming back to the window reads the file again when another program changed it.
    bool event(QEvent *event) override;

private:
    void showContextMenu(const QPoint &position);
    void updateActions();
    // Runs the print run for the chosen rows; a PDF output passes what writes the pages.
    // writePdf returns the status bar's words on where the pages went.
    using PdfWriter = std::function<QString(const ReportDocument &, const PdfRenderer &, const SelectionRun &)>;
    void runForChosen(SelectionRun::Output output, PdfWriter writePdf = {});
    // The save dialog for one PDF file or the dialog for a folder; empty when cancelled.
    QString askPdfTarget(bool folder);
    void updateCount();
    // Widens the columns to their contents (never narrower than the user made them).
    void fitColumns();
    void rememberPlace();
    void restorePlace();

    QPointer<CommandGate> m_gate;   // the data module's; gone before this window at the end
    std::function<QString()> m_resultsPath;
    ResultsTableModel *m_results = nullptr;
    ResultsFilterModel *m_filter = nullptr;
    OutputCommands *m_commands = nullptr;   // belongs with m_gate to the data module
    QString m_pdfFolder;                    // where the last PDF went: the dialogs start there
    QLabel *m_waiting = nullptr;            // notice while changes wait for a running command
    // Chosen and current rows across a reading of the file.
    QList<qint64> m_placeSelection;
    qint64 m_placeCurrent = -1;
    int m_placeColumn = 0;
};
