#pragma once
// The main window: toolbar, menu, the two output options, progress bar and status bar with
// the current printer. It starts every command of the program, reads the settings shortly
// after start and writes them when it closes.

#include "app/DataModule.h"
#include "certificate/OutputHost.h"
#include "store/RecentProjects.h"
#include "store/RegistrySettings.h"
#include "store/UnattendedNotes.h"
#include "ui/AboutDialog.h"
#include "ui/ConfigurationDialog.h"
#include "ui/HelpWindow.h"
#include "ui/ResultsWindow.h"
#include "ui/TemplateEditor.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTimer;
class ServerPanel;
class InteractiveImport;
class DemoStart;
class QToolButton;

class MainWindow : public QMainWindow, public OutputHost
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The other long-lived objects, created after the main window. Until they are attached
    // the commands that need them do nothing.
    void Attach(DataModule *module, ConfigurationDialog *config, TemplateEditor *editor);

    RegistrySettings Registry;
    AboutDialog About;

    // The help page: the executable's path with the extension ".html".
    QString HelpFile;
    // The start is done: the settings were read once the message loop ran.
    bool Started() const { return StartTimer == nullptr; }

    // Handlers.
    void FormCreate();
    void FormResize();
    void FormCloseQuery(bool &canClose);
    void FormClose();
    void StartTimerTimer();
    void ShowConfiguration();
    void SBNewFromTemplateClick();
    void SBExitClick();
    void SBSelectPrinterClick();
    void ShowHelp();
    void ShowAbout();
    void EditTemplate();
    void ShowResults();
    // Starts the finish-line server with its status panel, or ends it when it runs.
    void ToggleServer();
    ServerPanel *ServerStatus() const;
    // Imports a results file through the import dialog; without a file, asks for one first.
    void ImportResults(const QString &file = QString());
    // Starts the built-in sample job (asking first when it would replace results).
    void SBMyJSONDemoClick();
    // Prints the certificates of the start number in EdStartNr (all its rows, one per race)
    // on the printer of the status bar, or shows them when "Druckvorschau anzeigen" is ticked.
    void EdStartNrReturnPressed();
    void ReadFromIni();
    // Writes the last use, the three paths and the list of recent projects in one go.
    void WriteToIni();
    // WriteToIni with a failure shown in a box (OK in the configuration).
    void SaveSettingsShowingErrors();
    // Sets the three paths to those of the recent project at index and keeps them.
    void UseRecentProject(int index);
    // Without settings and without a project at the default paths, copies the shipped sample
    // project into the documents folder, so that the defaults work at once.
    void CopySampleOnFirstStart();

    // The settings' base key: "Software\QOM\" followed by the program name.
    static QString IniBaseKey();
    // Defaults of the three paths below the user's documents folder.
    static QString DefaultTemplatePath();
    static QString DefaultResultsPath();
    static QString DefaultWebOutDir();
    // "dd.MM.yyyy", a blank and the long time format; the time is left out at midnight.
    static QString DateTimeToStr(const QDateTime &moment);

    // The current printer (empty when none is installed).
    void SetCurrentPrinter(const QString &name);
    HelpWindow *OpenHelpWindow() const { return m_helpWindow; }
    // The results window "Ergebnisse" (made by Attach; null before).
    ResultsWindow *Results() const { return m_resultsWindow; }

    // OutputHost.
    QString TemplatePath() const override;
    QString ResultsPath() const override;
    QString WebOutDir() const override;
    QString ResultsUrl() const override;
    bool ShowPrintPreview() const override;
    bool ShowFieldNames() const override;
    QString PrinterName() const override;
    void ProgressStart(int maximum) override;
    void ProgressStep() override;
    void ProgressStop() override;
    void ShowOutcome(const QString &text, const QString &folder) override;
    void ShowGlyphWarnings(const QStringList &lines) override;
    void ShowCopyProblem(const QString &text) override;
    // Adds the count to the outcome in the status bar (or shows it alone).
    void NoteVanished(int certificates) override;

    static constexpr int MinWidth = 372, MinHeight = 195, MaxWidth = 500, MaxHeight = 220;

public slots:
    // Serves the print and web export buttons and menu items.
    void BBUrkundeClick(OutputKind kind);

signals:
    // The window has closed after its settings were written: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Toolbar.
    QWidget *PSButton = nullptr;
    QToolButton *SBNewFromTemplate = nullptr;
    QToolButton *SBOpen = nullptr;
    QToolButton *SBConfig = nullptr;
    QToolButton *SBSelectPrinter = nullptr;
    QPushButton *BBUrkunde = nullptr;     // Tag 100
    QPushButton *BBWebExport = nullptr;   // Tag 200
    QToolButton *SBExit = nullptr;
    QToolButton *SBMyJSONDemo = nullptr;   // hidden

    // Options and state.
    QLabel *LBDemo = nullptr;   // "Zum Einrichten der Urkundenvorlage:", clickable
    QCheckBox *CBShowFieldNames = nullptr;
    QCheckBox *CBShowPrintPreview = nullptr;
    QLabel *LBStartNr = nullptr;      // "Startnr."
    QLineEdit *EdStartNr = nullptr;   // Enter: that athlete's certificate again (quick reprint)
    QProgressBar *PBar = nullptr;
    QStatusBar *SBar = nullptr;
    QLabel *SBarPrinterLabel = nullptr;   // "Drucker:"
    QLabel *SBarPrinter = nullptr;        // the current printer's name
    QLabel *SBarResult = nullptr;         // result of the last run; stands in place of the printer

    // Menu items (QAction), in menu order.
    QAction *NewFromTemplateAction = nullptr;
    QMenu *MenuRecent = nullptr;   // "Zuletzt verwendet": the last five projects
    QAction *OpenAction = nullptr;
    QAction *PrintAction = nullptr;     // Tag 100
    QAction *ExportAction = nullptr;    // Tag 200
    QAction *ImportAction = nullptr;    // "Ergebnisse importieren ..."
    QAction *ResultsAction = nullptr;   // the results window, Ctrl+E
    QAction *ExitAction = nullptr;
    QAction *ConfigAction = nullptr;
    QAction *TemplateAction = nullptr;
    QAction *HelpAction = nullptr;
    QAction *AboutAction = nullptr;
    // "Datei": "Urkunden-Server starten/beenden", after "Ergebnisse".
    QAction *ServerAction = nullptr;

    QTimer *StartTimer = nullptr;   // one shot, deleted after its tick

    void buildToolbar(QWidget *central);
    void buildMenu();
    void clearOutcome();
    void updateRecentMenu();
    // Whether a shortcut typed into a text field belongs to the window's menu rather than to
    // the field (Ctrl+C only while the field has no selected text).
    bool letShortcutPass(QObject *watched, const QKeyEvent *key) const;
    void openOutcomeLink(const QString &link);

    QWidget *m_central = nullptr;
    QPointer<DataModule> m_module;
    QPointer<ConfigurationDialog> m_config;
    QPointer<TemplateEditor> m_editor;
    QPointer<HelpWindow> m_helpWindow;
    QPointer<ResultsWindow> m_resultsWindow;
    QPointer<ServerPanel> m_serverPanel;
    InteractiveImport *m_import = nullptr;
    DemoStart *m_demo = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QString m_printerName;
    bool m_pathsLoaded = false;   // the three paths were read from the settings
    QList<ProjectPaths> m_recent;
    QString m_copiedSample;                   // the sample project copied at this first start
    QString m_outcomeText, m_outcomeFolder;   // what the status bar shows in place of the printer
    lb::NoteHandler m_formerNotes;            // the note handler before this window's
};
