/*
 * Builds the main window and connects its buttons, menu items and shortcuts to the output
 * commands, dialogs and settings. The constructor creates the controls; Attach then supplies the
 * data module, configuration dialog and template editor, and until then the handlers that need
 * them do nothing. A start timer reads the settings into the configuration dialog, whose fields
 * hold the current paths from then on: the path getters and the saving read them there. The status
 * bar shares one place between the printer name and the outcome of the last run. Closing saves
 * first and is refused if that fails.
 */
#include "app/MainWindow.h"

#include "app/DataModule.h"
#include "app/DemoStart.h"
#include "app/InteractiveImport.h"
#include "app/ResultsFileDrop.h"
#include "app/icons/ProgramIcons.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/SelectionRun.h"
#include "certificate/Version.h"
#include "store/DataFolder.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/UserMessages.h"
#include "ui/ConfigurationDialog.h"
#include "ui/HelpWindow.h"
#include "ui/NewProject.h"
#include "ui/ReplaceFileQuestion.h"
#include "ui/ResultsWindow.h"
#include "ui/ServerPanel.h"
#include "ui/TemplateEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// Pixel sizes of the toolbar and its parts. The buttons are centred in it: (33 - 25) / 2 puts them
// 4 pixels from the top and, with a height of 25, 4 from the bottom.
constexpr int ToolbarHeight = 33;
constexpr int SmallButton = 25;
constexpr int ProgressHeight = 16;

QToolButton *speedButton(QWidget *parent, const char *name, int x, const QString &hint, const QIcon &icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, (ToolbarHeight - SmallButton) / 2, SmallButton, SmallButton);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    // Without focus a click on these buttons leaves the cursor in the field it was in.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The Tag of the buttons and menu items that start an output.
constexpr int TagPrint = 100, TagWebExport = 200;

QPushButton *captionButton(QWidget *parent, const char *name, int x, const QString &caption, const QIcon &icon, int tag)
{
    auto *button = new QPushButton(icon, caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, (ToolbarHeight - SmallButton) / 2, 91, SmallButton);
    button->setIconSize(QSize(18, 18));
    button->setProperty("Tag", tag);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QString documentsPath(const QString &relative)
{
    // The documents folder can be reported as empty, in which case the home folder stands in.
    // cleanPath removes doubled separators before the result is turned into the platform's
    // notation.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir::toNativeSeparators(QDir::cleanPath(documents + QLatin1Char('/') + relative));
}

}   // namespace

// The order matters in places: the central widget has to exist before the toolbar and the controls
// that sit in it, the status bar labels before the note handler that writes to them, and
// FormCreate comes last because it lays out what was created before.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), Registry(this), About(this)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(lb::programName());
    setFont(QFont(QStringLiteral("Arial"), 8));
    setMinimumSize(MinWidth, MinHeight);
    setMaximumSize(MaxWidth, MaxHeight);
    resize(MinWidth, MinHeight);

    Registry.DefaultValue = QStringLiteral("26.11.2002");
    About.Copyright = QStringLiteral("Copyright © 2019-2026 QOM");

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("Central"));
    // The central widget changes size on its own when the menu or status bar takes room, so
    // eventFilter watches it and lays out the controls again.
    m_central->installEventFilter(this);
    setCentralWidget(m_central);
    buildToolbar(m_central);

    LBDemo = new QLabel(QStringLiteral("Zum Einrichten der Urkundenvorlage:"), m_central);
    LBDemo->setObjectName(QStringLiteral("LBDemo"));
    LBDemo->move(8, 40);
    LBDemo->adjustSize();
    // The module is looked up at each click, not now: it is supplied by Attach, after this
    // constructor has run.
    m_demo = new DemoStart(
        LBDemo, [this]() -> JobIntake * { return m_module ? &m_module->Intake : nullptr; }, this);

    CBShowFieldNames = new QCheckBox(QStringLiteral("Feldnamen anstelle von Inhalten anzeigen"), m_central);
    CBShowFieldNames->setObjectName(QStringLiteral("CBShowFieldNames"));
    CBShowFieldNames->setGeometry(8, 56, 300, 17);
    CBShowFieldNames->setChecked(false);

    CBShowPrintPreview = new QCheckBox(QStringLiteral("Druckvorschau anzeigen"), m_central);
    CBShowPrintPreview->setObjectName(QStringLiteral("CBShowPrintPreview"));
    CBShowPrintPreview->setGeometry(8, 72, 300, 17);
    CBShowPrintPreview->setChecked(true);
    CBShowPrintPreview->setStyleSheet(QStringLiteral("QCheckBox { background-color: #a6caf0; }"));   // sky blue

    LBStartNr = new QLabel(QStringLiteral("Startnr."), m_central);
    LBStartNr->setObjectName(QStringLiteral("LBStartNr"));
    LBStartNr->setGeometry(8, 94, 48, 21);
    EdStartNr = new QLineEdit(m_central);
    EdStartNr->setObjectName(QStringLiteral("EdStartNr"));
    EdStartNr->setGeometry(58, 94, 80, 21);
    EdStartNr->setToolTip(QStringLiteral("Startnummer eingeben und Enter drücken: die Urkunde wird gedruckt"));
    LBStartNr->setBuddy(EdStartNr);
    // The menu's shortcuts reach the window even while the cursor stands in the field.
    EdStartNr->installEventFilter(this);
    connect(EdStartNr, &QLineEdit::returnPressed, this, lb::showingErrors([this] { EdStartNrReturnPressed(); }));

    PBar = new QProgressBar(m_central);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(false);
    PBar->hide();

    SBar = statusBar();
    SBar->setObjectName(QStringLiteral("SBar"));
    SBarPrinterLabel = new QLabel(QStringLiteral("Drucker:"), SBar);
    SBarPrinterLabel->setObjectName(QStringLiteral("SBarPrinterLabel"));
    SBarPrinterLabel->setFixedWidth(80);
    SBarPrinterLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SBarPrinter = new QLabel(SBar);
    SBarPrinter->setObjectName(QStringLiteral("SBarPrinter"));
    SBar->addWidget(SBarPrinterLabel);
    SBar->addWidget(SBarPrinter, 1);
    SBarResult = new QLabel(SBar);
    SBarResult->setObjectName(QStringLiteral("SBarResult"));
    SBarResult->setTextFormat(Qt::RichText);
    SBarResult->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // A long folder name is cut off at the window's edge instead of widening the window.
    SBarResult->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SBarResult->hide();
    SBar->addWidget(SBarResult, 1);
    connect(SBarResult, &QLabel::linkActivated, this, &MainWindow::openOutcomeLink);
    // What a job of the timing software has to say stands here instead of in a box.
    m_formerNotes = lb::setNoteHandler([this](const QString &note) { ShowOutcome(note, QString()); });

    buildMenu();
    // A results file dropped on the window opens the import dialog.
    new ResultsFileDrop(this, [this](const QString &file) { ImportResults(file); });
    FormCreate();
}

MainWindow::~MainWindow()
{
    // Puts the former note handler back first, because the one set by the constructor captures
    // this and writes to labels that are about to go.
    lb::setNoteHandler(std::move(m_formerNotes));
    if (m_helpWindow)
        delete m_helpWindow;
}

void MainWindow::buildToolbar(QWidget *central)
{
    auto *panel = new QFrame(central);
    panel->setObjectName(QStringLiteral("PSButton"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(0, 0, width(), ToolbarHeight);
    PSButton = panel;

    SBNewFromTemplate =
        speedButton(panel, "SBNewFromTemplate", 8, QStringLiteral("Neu aus Template"), ProgramIcons::NewFromTemplate());
    SBOpen = speedButton(panel, "SBOpen", 32, QStringLiteral("Datei öffnen"), ProgramIcons::Open());
    SBConfig = speedButton(panel, "SBConfig", 56, QStringLiteral("Konfiguration"), ProgramIcons::Config());
    SBSelectPrinter =
        speedButton(panel, "SBSelectPrinter", 81, QStringLiteral("Drucker auswählen"), ProgramIcons::SelectPrinter());
    BBUrkunde = captionButton(panel, "BBUrkunde", 128, QStringLiteral("Drucken ..."), ProgramIcons::Print(), TagPrint);
    BBWebExport =
        captionButton(panel, "BBWebExport", 222, QStringLiteral("WebExport"), ProgramIcons::WebExport(), TagWebExport);
    // The x of 0 is provisional: FormResize moves this button to the right edge and keeps it there
    // when the width changes.
    SBExit = speedButton(panel, "SBExit", 0, QStringLiteral("Beenden"), ProgramIcons::Exit());
    SBMyJSONDemo = new QToolButton(panel);
    SBMyJSONDemo->setObjectName(QStringLiteral("SBMyJSONDemo"));
    SBMyJSONDemo->setText(QStringLiteral("MyDemo"));
    SBMyJSONDemo->hide();

    connect(SBNewFromTemplate, &QToolButton::clicked, this, lb::showingErrors([this] { SBNewFromTemplateClick(); }));
    connect(SBOpen, &QToolButton::clicked, this, lb::showingErrors([this] { ShowConfiguration(); }));
    connect(SBConfig, &QToolButton::clicked, this, lb::showingErrors([this] { ShowConfiguration(); }));
    connect(SBSelectPrinter, &QToolButton::clicked, this, lb::showingErrors([this] { SBSelectPrinterClick(); }));
    connect(BBUrkunde, &QPushButton::clicked, this, lb::showingErrors([this] { BBUrkundeClick(OutputKind::Print); }));
    connect(BBWebExport, &QPushButton::clicked, this,
            lb::showingErrors([this] { BBUrkundeClick(OutputKind::WebExport); }));
    connect(SBExit, &QToolButton::clicked, this, lb::showingErrors([this] { SBExitClick(); }));
    connect(SBMyJSONDemo, &QToolButton::clicked, this, lb::showingErrors([this] { SBMyJSONDemoClick(); }));
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Creates one menu item and also adds it to the window itself. That second registration fills
    // actions(), which letShortcutPass searches for the typed keys; an item made without this
    // helper would not be found there.
    auto item = [this](QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        // The menu's shortcuts act while the main window is active, as those of a menu do.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("&Datei"));
    NewFromTemplateAction = item(file, "NewFromTemplateAction", QStringLiteral("Neu aus Template anlegen ..."));
    MenuRecent = file->addMenu(QStringLiteral("Zuletzt verwendet"));
    MenuRecent->setObjectName(QStringLiteral("MenuRecent"));
    file->addSeparator();
    OpenAction = item(file, "OpenAction", QStringLiteral("ö&ffnen ..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    PrintAction = item(file, "PrintAction", QStringLiteral("drucken (Urkunden)"));
    PrintAction->setProperty("Tag", TagPrint);
    ExportAction = item(file, "ExportAction", QStringLiteral("exportieren (für Web)"));
    ExportAction->setProperty("Tag", TagWebExport);
    file->addSeparator();
    ImportAction = item(file, "ImportAction", QStringLiteral("Ergebnisse importieren ..."));
    ResultsAction = item(file, "ResultsAction", QStringLiteral("&Ergebnisse"), QKeySequence(Qt::CTRL | Qt::Key_E));
    file->addSeparator();
    ServerAction = item(file, "ServerAction", QStringLiteral("Urkunden-Server starten/beenden"));
    file->addSeparator();
    ExitAction = item(file, "ExitAction", QStringLiteral("&Beenden"));

    QMenu *config = bar->addMenu(QStringLiteral("Konfiguration"));
    ConfigAction = item(config, "ConfigAction", QStringLiteral("Konfiguration"), QKeySequence(Qt::CTRL | Qt::Key_C));
    TemplateAction = item(config, "TemplateAction", QStringLiteral("Urkunde"), QKeySequence(Qt::CTRL | Qt::Key_U));

    QMenu *help = bar->addMenu(QStringLiteral("&Hilfe"));
    HelpAction = item(help, "HelpAction", QStringLiteral("&Hilfe"), QKeySequence(Qt::Key_F1));
    help->addSeparator();
    AboutAction = item(help, "AboutAction", QStringLiteral("Ü&ber"), QKeySequence(Qt::CTRL | Qt::Key_F1));

    connect(NewFromTemplateAction, &QAction::triggered, this, lb::showingErrors([this] { SBNewFromTemplateClick(); }));
    connect(OpenAction, &QAction::triggered, this, lb::showingErrors([this] { ShowConfiguration(); }));
    connect(PrintAction, &QAction::triggered, this, lb::showingErrors([this] { BBUrkundeClick(OutputKind::Print); }));
    connect(ExportAction, &QAction::triggered, this,
            lb::showingErrors([this] { BBUrkundeClick(OutputKind::WebExport); }));
    connect(ImportAction, &QAction::triggered, this, lb::showingErrors([this] { ImportResults(); }));
    connect(ResultsAction, &QAction::triggered, this, lb::showingErrors([this] { ShowResults(); }));
    connect(ServerAction, &QAction::triggered, this, lb::showingErrors([this] { ToggleServer(); }));
    connect(ExitAction, &QAction::triggered, this, lb::showingErrors([this] { SBExitClick(); }));
    connect(ConfigAction, &QAction::triggered, this, lb::showingErrors([this] { ShowConfiguration(); }));
    connect(TemplateAction, &QAction::triggered, this, lb::showingErrors([this] { EditTemplate(); }));
    connect(HelpAction, &QAction::triggered, this, lb::showingErrors([this] { ShowHelp(); }));
    connect(AboutAction, &QAction::triggered, this, lb::showingErrors([this] { ShowAbout(); }));
}

// Supplies what the constructor could not have yet. StartTimerTimer waits for m_config, so the
// settings are read only after this call. Null arguments are allowed, and the parts that depend on
// them are then left out.
void MainWindow::Attach(DataModule *module, ConfigurationDialog *config, TemplateEditor *editor)
{
    m_module = module;
    m_config = config;
    m_editor = editor;
    // OK in the configuration keeps the paths at once, not only when the program ends.
    if (config)
        connect(config, &QDialog::accepted, this, [this] { SaveSettingsShowingErrors(); });
    // Made once and bound to this module's gate for good, so the module has to outlive the imports
    // started here.
    if (module && !m_import) {
        InteractiveImport::Hooks hooks;
        hooks.resultsPath = [this] { return ResultsPath(); };
        hooks.progressStart = [this](int total) { ProgressStart(total); };
        // QProgressBar ignores a value above its maximum, so a count that runs past the total is
        // held at the end.
        hooks.progressValue = [this](int done) { PBar->setValue(qMin(done, PBar->maximum())); };
        hooks.progressStop = [this] { ProgressStop(); };
        hooks.imported = [this] {
            if (m_resultsWindow && m_resultsWindow->isVisible())
                m_resultsWindow->Refresh();
        };
        m_import = new InteractiveImport(module->Gate, std::move(hooks), this);
    }
    if (module && !m_resultsWindow) {
        m_resultsWindow = new ResultsWindow(
            module->Gate, [this] { return ResultsPath(); }, this);
        m_resultsWindow->SetOutputCommands(&module->Outputs);
    }
}

void MainWindow::FormCreate()
{
    FormResize();
    // Qt has no process-wide short date and time format to set; the one date text of the
    // program, the last-use stamp, carries its format itself (DateTimeToStr).
    // The help page bears the executable's name and lies in the data folder.
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    // Only the last extension is dropped: an executable named Lorbeerblatt.exe gives
    // Lorbeerblatt.html in the data folder.
    HelpFile = QDir::toNativeSeparators(lb::dataFolder() + QLatin1Char('/') + executable.completeBaseName()
                                        + QStringLiteral(".html"));
    // The settings are read once the message loop runs and all windows exist.
    StartTimer = new QTimer(this);
    StartTimer->setObjectName(QStringLiteral("StartTimer"));
    StartTimer->setSingleShot(true);
    StartTimer->setInterval(100);
    connect(StartTimer, &QTimer::timeout, this, lb::showingErrors([this] { StartTimerTimer(); }));
    StartTimer->start();
}

// Runs from FormCreate, from resizeEvent and from the event filter on the central widget. It
// measures the central widget, which leaves out the menu and status bar. The null checks let it
// run while controls are still missing.
void MainWindow::FormResize()
{
    const int w = m_central ? m_central->width() : width();
    const int h = m_central ? m_central->height() : height();
    if (PSButton)
        PSButton->resize(w, ToolbarHeight);
    // Keeps 15 pixels free on the right: with a width of 400 and a button 25 wide, x becomes 400 -
    // 25 - 15 = 360.
    if (SBExit)
        SBExit->move(w - SBExit->width() - 15, SBExit->y());
    if (CBShowPrintPreview)
        CBShowPrintPreview->resize(qMax(0, w - CBShowPrintPreview->x() - 8), CBShowPrintPreview->height());
    if (PBar)
        PBar->setGeometry(0, qMax(0, h - ProgressHeight), w, ProgressHeight);
}

// Reads the settings, picks the printer and reports a copied sample, once, as soon as the
// configuration dialog is attached. Until then it restarts its single-shot timer and looks again
// 100 ms later.
void MainWindow::StartTimerTimer()
{
    // A message box shown while the other windows are still being created (a UDP port in
    // use ...) runs the event loop early. The settings wait for the configuration dialog:
    // read into nothing, they would be written back empty at close.
    if (!m_config) {
        if (StartTimer)
            StartTimer->start();
        return;
    }
    if (StartTimer) {
        StartTimer->stop();
        // The timer is deleted later because this code runs inside its own timeout signal.
        StartTimer->deleteLater();
        StartTimer = nullptr;
    }
    ReadFromIni();
    // Qt does not lower stay-on-top windows while a dialog or message box is shown, so there
    // is no top-most state to restore whenever the event queue runs empty.
    QString printer = QPrinterInfo::defaultPrinterName();
    // Without a default the first installed printer is taken; value(0) yields an empty name when
    // there is none, which SetCurrentPrinter shows as no printer set up.
    if (printer.isEmpty())
        printer = QPrinterInfo::availablePrinterNames().value(0);
    // Has to come before the outcome below, because it clears an outcome that is being shown.
    SetCurrentPrinter(printer);
    if (!m_copiedSample.isEmpty())
        ShowOutcome(QStringLiteral("Beispielprojekt nach %1 kopiert.").arg(QDir::toNativeSeparators(m_copiedSample)),
                    m_copiedSample);
}

// Called by ReadFromIni when neither a template nor a results path is stored. It only copies files
// and remembers the folder in m_copiedSample; the fields get their default paths afterwards, and
// those for template and results point into the copied folder.
void MainWindow::CopySampleOnFirstStart()
{
    // Only where nothing of a project lies yet: a folder of that name is the user's own.
    const QString project = documentsPath(QStringLiteral("Ehrenblatt"));
    if (QFileInfo::exists(DefaultTemplatePath()) || QFileInfo::exists(project))
        return;
    // The target handed to the copy is the parent: for .../Documents/Ehrenblatt that is
    // .../Documents, so the folder arrives under its own name. If the copy does not succeed,
    // m_copiedSample stays empty and StartTimerTimer reports no copied project.
    const QString sample = lb::dataFolder() + QStringLiteral("/Ehrenblatt");
    if (!QFileInfo(sample).isDir())
        return;
    // The copy reports its own failures; the paths then name the missing files as before.
    if (FileCopy::Copy(sample, QFileInfo(project).absolutePath(), FileCopy::Collision::Ask, AskReplaceFile,
                       ::ShowCopyProblem))
        m_copiedSample = project;
}

// An outcome covers the printer labels, so it is cleared first; otherwise the new name would be
// set on a hidden label.
void MainWindow::SetCurrentPrinter(const QString &name)
{
    clearOutcome();
    m_printerName = name;
    SBarPrinter->setText(name.isEmpty() ? QStringLiteral("(kein Drucker eingerichtet)") : name);
}

// Depends on lb::programName, so the name must be set before the first settings access, and the
// window and the command line have to use the same one to see the same values.
QString MainWindow::IniBaseKey()
{
    return QStringLiteral("Software\\QOM\\") + lb::programName();
}

QString MainWindow::DefaultTemplatePath()
{
    return documentsPath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));
}

QString MainWindow::DefaultResultsPath()
{
    return documentsPath(QStringLiteral("Ehrenblatt/Results/Results.abs"));
}

QString MainWindow::DefaultWebOutDir()
{
    return documentsPath(QStringLiteral("WebOut"));
}

QString MainWindow::DateTimeToStr(const QDateTime &moment)
{
    QString text = moment.date().toString(QStringLiteral("dd.MM.yyyy"));
    // At exactly midnight the text is the date alone; from the first millisecond after it the time
    // follows in the system's long format.
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + moment.time().toString(QLocale::system().timeFormat(QLocale::LongFormat));
    return text;
}

// Fills the configuration dialog from the settings. The sample is copied before the fields are
// set, but only when neither path is stored, as on a first start. m_pathsLoaded is set last; it is
// what lets WriteToIni save the fields later.
void MainWindow::ReadFromIni()
{
    const QString base = IniBaseKey();
    Registry.IniFileName = base;
    Registry.Action = paReadCurrentUser;
    if (!m_config)
        return;
    const QString files = base + QStringLiteral("\\Files");
    // ReadValue throws when it cannot deliver the value, and a standard exception from it is taken
    // as not stored.
    auto stored = [this, &files](const QString &name) {
        try {
            Registry.ReadValue(files, name);
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    if (!stored(QStringLiteral("Template")) && !stored(QStringLiteral("Results")))
        CopySampleOnFirstStart();
    m_recent = RecentProjects::Read(Registry, base);
    updateRecentMenu();
    m_config->EdDBTemplate->setText(Registry.ReadValueDef(files, QStringLiteral("Template"), DefaultTemplatePath()));
    m_config->EdDBNames->setText(Registry.ReadValueDef(files, QStringLiteral("Results"), DefaultResultsPath()));
    m_config->EdWebOutDir->setText(Registry.ReadValueDef(files, QStringLiteral("WebOut"), DefaultWebOutDir()));
    m_config->EdResultsUrl->setText(Registry.ReadValueDef(files, QStringLiteral("ResultsUrl"), QString()));
    m_pathsLoaded = true;
}

// Writes the last-use stamp and, once the fields have been filled, the paths and the list of
// recent projects. Errors are not caught here: SaveSettingsShowingErrors shows them and goes on,
// FormCloseQuery shows them and keeps the window open.
void MainWindow::WriteToIni()
{
    const QString base = IniBaseKey();
    Registry.IniFileName = base;
    Registry.Action = paWriteCurrentUser;
    QList<RegistrySettings::Entry> entries {
        {base + QStringLiteral("\\Main"), QStringLiteral("LastUsed"), DateTimeToStr(QDateTime::currentDateTime())}};
    // Fields that were never filled from the settings hold nothing worth keeping.
    if (m_config && m_pathsLoaded) {
        const QString files = base + QStringLiteral("\\Files");
        const ProjectPaths current {m_config->EdDBTemplate->text(), m_config->EdDBNames->text(),
                                    m_config->EdWebOutDir->text()};
        const QList<ProjectPaths> recent = RecentProjects::WithFront(m_recent, current);
        entries << RegistrySettings::Entry {files, QStringLiteral("Template"), current.templatePath}
                << RegistrySettings::Entry {files, QStringLiteral("Results"), current.resultsPath}
                << RegistrySettings::Entry {files, QStringLiteral("WebOut"), current.webOutDir}
                << RegistrySettings::Entry {files, QStringLiteral("ResultsUrl"), m_config->EdResultsUrl->text()}
                << RecentProjects::Entries(recent, base);
        // All in one go: a crash leaves the file as it was before or with all of them.
        Registry.WriteValues(entries);
        // Only after the write has succeeded, so that an exception leaves the list in memory and
        // the menu as they were.
        m_recent = recent;
        updateRecentMenu();
        return;
    }
    Registry.WriteValues(entries);
}

// ELorbeerblatt is caught first because its text is already a QString; the text of other
// exceptions is read in the local encoding.
void MainWindow::SaveSettingsShowingErrors()
{
    try {
        WriteToIni();
    } catch (const ELorbeerblatt &error) {
        lb::showStandardError(error.message());
    } catch (const std::exception &error) {
        lb::showStandardError(QString::fromLocal8Bit(error.what()));
    }
}

// Puts a project from the menu into the fields and saves at once. The address of the results page
// stays as it is, since only the three paths are taken from the entry.
void MainWindow::UseRecentProject(int index)
{
    if (!m_config || index < 0 || index >= m_recent.size())
        return;
    // A copy, because saving below replaces m_recent, which would leave a reference pointing into
    // the old list.
    const ProjectPaths chosen = m_recent.at(index);
    m_config->EdDBTemplate->setText(chosen.templatePath);
    m_config->EdDBNames->setText(chosen.resultsPath);
    m_config->EdWebOutDir->setText(chosen.webOutDir);
    // These fields now hold real paths even if the settings were never read, so they may be saved.
    m_pathsLoaded = true;
    clearOutcome();
    SaveSettingsShowingErrors();
    if (m_resultsWindow && m_resultsWindow->isVisible())
        m_resultsWindow->Refresh();
}

// Builds the submenu anew from m_recent. The actions carry only their index, so this has to run
// after each change of the list, as ReadFromIni and WriteToIni do.
void MainWindow::updateRecentMenu()
{
    if (!MenuRecent)
        return;
    MenuRecent->clear();
    for (int index = 0; index < m_recent.size(); ++index) {
        const ProjectPaths &entry = m_recent.at(index);
        // The project's folder names it best: the template lies in its "Templates" folder.
        QFileInfo templ(entry.templatePath);
        // For .../Ehrenblatt/Templates/UTemplate001.abs the folder name is Templates, so the one
        // above it is taken and the first entry reads "1 Ehrenblatt – UTemplate001.abs". A
        // template in another folder is named after that folder. The & before the number makes its
        // first digit the access key.
        QString name = templ.dir().dirName();
        if (name.compare(QLatin1String("Templates"), Qt::CaseInsensitive) == 0)
            name = QFileInfo(templ.dir().absolutePath()).dir().dirName();
        QAction *action =
            MenuRecent->addAction(QStringLiteral("&%1 %2 – %3").arg(index + 1).arg(name, templ.fileName()));
        action->setToolTip(QDir::toNativeSeparators(entry.templatePath) + QLatin1Char('\n')
                           + QDir::toNativeSeparators(entry.resultsPath) + QLatin1Char('\n')
                           + QDir::toNativeSeparators(entry.webOutDir));
        connect(action, &QAction::triggered, this, lb::showingErrors([this, index] { UseRecentProject(index); }));
    }
    MenuRecent->setToolTipsVisible(true);
    MenuRecent->setEnabled(!m_recent.isEmpty());
}

void MainWindow::FormCloseQuery(bool &canClose)
{
    canClose = true;
    try {
        WriteToIni();
    } catch (const ELorbeerblatt &error) {
        lb::showStandardError(error.message());
        canClose = false;
    } catch (const std::exception &error) {
        lb::showStandardError(QString::fromLocal8Bit(error.what()));
        canClose = false;
    }
}

// Closes the other windows along with this one. Closed comes last; main has it connected to the
// application's quit through the event queue, so this function finishes before the program ends.
void MainWindow::FormClose()
{
    if (m_helpWindow)
        m_helpWindow->close();
    if (m_config)
        m_config->close();
    if (m_editor)
        m_editor->close();
    if (m_resultsWindow)
        m_resultsWindow->close();
    emit Closed();
}

// Saving comes before the base class and before another window is closed, so a refused close
// leaves everything open.
void MainWindow::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    FormClose();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Watches two objects: the start number field for shortcuts and the central widget for size
// changes. Ignoring the ShortcutOverride and returning true keeps the field from claiming the
// keys, and Qt then carries out the menu's shortcut.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && letShortcutPass(watched, static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return true;
    }
    if (watched == m_central && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

// True when the typed keys belong to an enabled item of the window and the field should not have
// them. Ctrl+E while typing a number opens the results. Ctrl+C opens the configuration if nothing
// is selected, but returns false with a selection, so the field copies it.
bool MainWindow::letShortcutPass(QObject *watched, const QKeyEvent *key) const
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return false;
    const QKeySequence typed(key->keyCombination());
    for (const QAction *action : actions()) {
        if (action->shortcut() != typed || !action->isEnabled())
            continue;
        // Ctrl+C still copies what is selected in the field.
        return !(typed.matches(QKeySequence::Copy) == QKeySequence::ExactMatch && edit->hasSelectedText());
    }
    return false;
}

void MainWindow::BBUrkundeClick(OutputKind kind)
{
    if (!m_module)
        return;
    // A run that cannot start (its data not opened, no export folder) says why in a box.
    lb::runShowingErrors([&] { m_module->Outputs.RunCommandOrDefer(kind); });
}

// Prints the certificate of the number in the field. Surrounding spaces are dropped and an empty
// field does nothing. An exception is left to pass on, because the connection made in the
// constructor shows it.
void MainWindow::EdStartNrReturnPressed()
{
    const QString number = EdStartNr->text().trimmed();
    if (!m_module || number.isEmpty())
        return;
    // Selected, so that the next number typed replaces it.
    EdStartNr->selectAll();
    // An unknown number is raised and shown in a box; nothing is printed then.
    m_module->Outputs.RunSelectionOrDefer(OutputKind::Print,
                                          std::make_shared<SelectionRun>(CertificateSelection::Athletes({number})));
}

ServerPanel *MainWindow::ServerStatus() const
{
    return m_serverPanel;
}

// Starts the server or, if it is running, stops it. The panel is created at the first start and
// kept after a stop, so the next start uses the same panel and hooks.
void MainWindow::ToggleServer()
{
    if (m_serverPanel && m_serverPanel->ServerRunning()) {
        m_serverPanel->StopServer();
        return;
    }
    if (!m_serverPanel) {
        ServerPanel::Hooks hooks;
        hooks.templatePath = [this] { return TemplatePath(); };
        hooks.resultsPath = [this] { return ResultsPath(); };
        hooks.printerName = [this] { return PrinterName(); };
        // The kiosk prints as the quick reprint does: through the command gate, on the
        // printer of the status bar, without preview.
        hooks.print = [this](const QString &athleteId) {
            // The hook answers with a text instead of an exception: empty when the print was
            // accepted, otherwise the reason.
            if (!m_module)
                return QStringLiteral("Das Programm ist noch nicht bereit.");
            try {
                m_module->Outputs.RunSelectionOrDefer(
                    OutputKind::Print,
                    std::make_shared<SelectionRun>(CertificateSelection::Athletes({athleteId}),
                                                   SelectionRun::Output::Printer));
            } catch (const ELorbeerblatt &error) {
                return error.message();
            } catch (const std::exception &error) {
                return QString::fromLocal8Bit(error.what());
            }
            return QString();
        };
        m_serverPanel = new ServerPanel(std::move(hooks), this);
        m_serverPanel->setWindowFlag(Qt::Tool);
    }
    m_serverPanel->StartServer();
}

// Closing with OK emits accepted, which Attach connected to saving, so nothing is written here. A
// window that is already visible cannot turn modal, hence the hide before exec.
void MainWindow::ShowConfiguration()
{
    if (!m_config)
        return;
    // Shown without blocking by the new project command, it comes back as the modal dialog.
    if (m_config->isVisible() && !m_config->isModal())
        m_config->hide();
    m_config->move(frameGeometry().topLeft() + QPoint(30, 20));
    m_config->exec();
}

void MainWindow::SBNewFromTemplateClick()
{
    if (!m_module || !m_config)
        return;
    NewProjectFromTemplate(*m_config, m_module->Save, m_module->Open, lb::dataFolder());
}

void MainWindow::SBExitClick()
{
    close();
}

void MainWindow::SBSelectPrinterClick()
{
    // The QPrinter is kept between calls. Its name is set from the current printer each time there
    // is one, so the dialog opens on the printer of the status bar.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!m_printerName.isEmpty())
        m_printer->setPrinterName(m_printerName);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setObjectName(QStringLiteral("PrintSetup"));
    dialog.setWindowTitle(QStringLiteral("Drucker auswählen"));
    // Only a real printer can become the current one.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    // The dialog only chooses the printer: its confirming button must not promise a print.
    if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Cancelling does not get here, and an empty name is not taken over, so the current printer
    // stays in both cases.
    if (!m_printer->printerName().isEmpty())
        SetCurrentPrinter(m_printer->printerName());
}

// The message at the end serves two cases: the help file is missing, or the window could not show
// it.
void MainWindow::ShowHelp()
{
    if (QFileInfo(HelpFile).isFile()) {
        if (!m_helpWindow)
            m_helpWindow = new HelpWindow(this);
        if (m_helpWindow->ShowHelpFile(HelpFile))
            return;
    }
    lb::showMessage({lb::MessageIcon::Error, QStringLiteral("Keine Hilfe"),
                     QStringLiteral("Hilfedatei \n\"") + HelpFile + QStringLiteral("\"\n nicht verfügbar."),
                     lb::MessageButtons::Ok});
}

void MainWindow::ShowAbout()
{
    About.Version = VersionText();
    About.ProductName = lb::programName();
    About.Execute();
}

void MainWindow::EditTemplate()
{
    if (m_editor)
        m_editor->OpenEditor();
}

void MainWindow::ShowResults()
{
    if (m_resultsWindow)
        m_resultsWindow->Open();
}

void MainWindow::ImportResults(const QString &file)
{
    if (m_module && m_import)
        m_import->Start(file);
}

void MainWindow::SBMyJSONDemoClick()
{
    m_demo->Start();
}

// The getters read the dialog's fields directly, so they return what stands there now, saved or
// not, and an empty text before Attach.
QString MainWindow::TemplatePath() const
{
    return m_config ? m_config->EdDBTemplate->text() : QString();
}
QString MainWindow::ResultsPath() const
{
    return m_config ? m_config->EdDBNames->text() : QString();
}
QString MainWindow::WebOutDir() const
{
    return m_config ? m_config->EdWebOutDir->text() : QString();
}
QString MainWindow::ResultsUrl() const
{
    return m_config ? m_config->EdResultsUrl->text() : QString();
}
bool MainWindow::ShowPrintPreview() const
{
    return CBShowPrintPreview->isChecked();
}
bool MainWindow::ShowFieldNames() const
{
    return CBShowFieldNames->isChecked();
}
QString MainWindow::PrinterName() const
{
    return m_printerName;
}

void MainWindow::ProgressStart(int maximum)
{
    clearOutcome();
    // At least 1, because a range of 0 to 0 turns QProgressBar into a busy indicator without an
    // end.
    PBar->setRange(0, qMax(1, maximum));
    PBar->setValue(0);
    PBar->show();
}

void MainWindow::ProgressStep()
{
    PBar->setValue(qMin(PBar->maximum(), PBar->value() + 1));
}

void MainWindow::ProgressStop()
{
    PBar->setValue(0);
    PBar->hide();
}

// Passes on to the free function of the same name; without the leading :: this would call itself.
void MainWindow::ShowCopyProblem(const QString &text)
{
    ::ShowCopyProblem(text);
}

void MainWindow::ShowGlyphWarnings(const QStringList &lines)
{
    // Not modal: the run goes on (a job of the timing software waits for no click).
    constexpr int Shown = 10;
    QString text = QStringLiteral("Einige Zeichen kann keine installierte Schrift darstellen; sie erscheinen auf den "
                                  "Urkunden als leere Kästchen. Die Urkunden werden trotzdem erstellt.\n\n")
        + lines.mid(0, Shown).join(QLatin1Char('\n'));
    // For 12 lines the box shows the first 10 and then "... und 2 weitere"; the details hold all
    // 12.
    if (lines.size() > Shown)
        text += QStringLiteral("\n... und %1 weitere").arg(lines.size() - Shown);
    // Created on the heap because show returns at once; WA_DeleteOnClose frees the box when it is
    // closed.
    auto *box = new QMessageBox(QMessageBox::Warning, lb::programName(), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("GlyphWarnings"));
    box->setDetailedText(lines.join(QLatin1Char('\n')));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// Adds to an outcome that is still shown, keeping its folder link, or stands alone. The label is
// asked as well as the text because clearOutcome leaves m_outcomeText filled. isHidden is used
// since isVisible would also be false while the window itself is not shown.
void MainWindow::NoteVanished(int certificates)
{
    const QString note = EmptyValueRules::VanishedText(certificates);
    if (!SBarResult->isHidden() && !m_outcomeText.isEmpty())
        ShowOutcome(m_outcomeText + QStringLiteral(". ") + note, m_outcomeFolder);
    else
        ShowOutcome(note, QString());
}

// Keeps the plain text and folder for NoteVanished, then shows the text in place of the printer.
// An empty folder, or one the text does not name, gives plain text without a link.
void MainWindow::ShowOutcome(const QString &text, const QString &folder)
{
    m_outcomeText = text;
    m_outcomeFolder = folder;
    // The folder, where the text names it, becomes a link that opens it.
    QString html = text.toHtmlEscaped();
    // Escaped in the same way as the text; otherwise a folder such as "Lauf & Ziel" would not be
    // found in it, because the & has become an entity there.
    const QString shown = QDir::toNativeSeparators(folder).toHtmlEscaped();
    const int at = folder.isEmpty() ? -1 : html.indexOf(shown);
    if (at >= 0) {
        const QString url = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded).toHtmlEscaped();
        html.replace(at, shown.size(), QStringLiteral("<a href=\"%1\">%2</a>").arg(url, shown));
    }
    SBarResult->setText(html);
    SBarResult->setToolTip(text);
    SBarPrinterLabel->hide();
    SBarPrinter->hide();
    SBarResult->show();
}

void MainWindow::clearOutcome()
{
    if (!SBarResult || SBarResult->isHidden())
        return;
    SBarResult->hide();
    SBarResult->clear();
    SBarPrinterLabel->show();
    SBarPrinter->show();
}

void MainWindow::openOutcomeLink(const QString &link)
{
    const QUrl url(link);
    if (!QDesktopServices::openUrl(url))
        lb::showError(lb::programName(),
                      QStringLiteral("Der Ordner \"%1\" kann nicht geöffnet werden.")
                          .arg(QDir::toNativeSeparators(url.toLocalFile())));
}
