// The running program in one process: the four long-lived objects, the main window with its
// toolbar, menu, options and status bar, the settings read at start and written at close
// (real settings files in the private configuration folder), the help command and the
// commands the main window starts.

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "certificate/OutputCommands.h"
#include "store/FileCopy.h"
#include "store/MissingFileHint.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ConfigurationDialog.h"
#include "ui/HelpWindow.h"
#include "ui/ReportStatusWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <functional>
#include <gtest/gtest.h>

// Qt's own test library delivers key presses through this function, so the shortcut map
// sees them first, as with keys typed on a real keyboard.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false, ushort count = 1);

namespace {

using lbtest::waitFor;

// Types Ctrl+<key> into the focus widget of the active window; true when a shortcut took it.
bool typeControlKey(int key, const QString &text)
{
    // A window without a focused child still gets the key, as the active window itself.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
        return false;
    if (qt_sendShortcutOverrideEvent(target, 0, key, Qt::ControlModifier, text))
        return true;
    // The widget gets the press and release just when no shortcut has taken the key. A false
    // result therefore means that the widget could act on it itself, for instance by copying its
    // selection.
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier, text);
    QApplication::sendEvent(target, &release);
    return false;
}

QString settingsFile()
{
    // The key ends in Files, yet the path stands for the whole settings file: the tests read the
    // groups Main, Files and Zuletzt from it.
    return RegistrySettings::SettingsFileFor(MainWindow::IniBaseKey() + QStringLiteral("\\Files"));
}

// Runs each test against a complete Program with a recorder for its messages. The settings file is
// removed before and after, so a test meets a first start unless it writes settings itself. cfg()
// needs a program that has been created.
class ProgramTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(settingsFile()); }
    void TearDown() override
    {
        // The program goes first, so that nothing it might write while it is destroyed is left
        // behind for the next test.
        program.reset();
        QFile::remove(settingsFile());
    }

    // Starts the program as main does and waits for the start timer's tick.
    MainWindow &start()
    {
        // The new Program is built before the assignment destroys an old one, so two would overlap
        // for a moment. Tests that restart therefore call program.reset() first.
        program = std::make_unique<Program>();
        program->Window().show();
        // A fatal assertion needs a function that returns void, so a start that never ticks is
        // noted here and the test goes on with the window as it is.
        EXPECT_TRUE(waitFor([this] { return program->Window().Started(); }));
        return program->Window();
    }
    ConfigurationDialog &cfg() { return program->Config(); }

    // Copies the shipped sample project into folder and names its template and results file
    // in the settings.
    void useSampleProjectIn(const QTemporaryDir &folder)
    {
        // The fatal assertion ends this function alone. The tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop as well instead of working without a project.
        ASSERT_TRUE(FileCopy::Copy(lbtest::programDir() + QStringLiteral("/Ehrenblatt"), folder.path(),
                                   FileCopy::Collision::Replace));
        cfg().EdDBTemplate->setText(folder.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs")));
        cfg().EdDBNames->setText(folder.filePath(QStringLiteral("Ehrenblatt/Results/Results.abs")));
    }
    // The rows of the results file named in the settings.
    int athletesInResults()
    {
        // Counted in the file itself, so the expected numbers of pages and PDFs follow the sample
        // data instead of a number written into the tests.
        return lbtest::querySqlite(cfg().EdDBNames->text(), QStringLiteral("SELECT COUNT(*) FROM RaceRecords"))
            .at(0)
            .at(0)
            .toInt();
    }

    // Declared before program, so the recorder is in place before a program starts and is
    // destroyed after it.
    lbtest::MessageRecorder messages;
    std::unique_ptr<Program> program;
};

// --- Settings ---------------------------------------------------------------------------

TEST_F(ProgramTest, FirstStartShowsTheDefaultsBelowTheDocumentsFolder)
{
    // Built without start(), whose wait would pass over the moment before the first tick.
    program = std::make_unique<Program>();
    // Until the start timer ticks, the paths are not loaded.
    EXPECT_EQ(cfg().EdDBTemplate->text(), QString());
    ASSERT_TRUE(waitFor([this] { return program->Window().Started(); }));

    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    EXPECT_EQ(cfg().EdDBTemplate->text(), documents + QStringLiteral("/Ehrenblatt/Templates/UTemplate001.abs"));
    EXPECT_EQ(cfg().EdDBNames->text(), documents + QStringLiteral("/Ehrenblatt/Results/Results.abs"));
    EXPECT_EQ(cfg().EdWebOutDir->text(), documents + QStringLiteral("/WebOut"));
    EXPECT_EQ(program->Window().Registry.IniFileName, QStringLiteral("Software\\QOM\\") + lb::programName());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, FirstStartCopiesTheSampleProjectSoThatAPrintRunWorksAtOnce)
{
    const QString project = QDir::homePath() + QStringLiteral("/Documents/Ehrenblatt");
    // removeRecursively also returns true for a folder that does not exist, so the check holds
    // whether or not an earlier start has left a copy here.
    ASSERT_TRUE(QDir(project).removeRecursively());
    MainWindow &main = start();
    EXPECT_TRUE(QFile::exists(main.TemplatePath())) << main.TemplatePath().toStdString();
    EXPECT_TRUE(QFile::exists(main.ResultsPath()));
    EXPECT_TRUE(main.TemplatePath().startsWith(project));
    ASSERT_TRUE(lbtest::MainWidgets(main).SBarResult->isVisible());
    // The label holds HTML; reduced to plain text, the message can be compared without its markup.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(lbtest::MainWidgets(main).SBarResult->text()).toPlainText(),
              QStringLiteral("Beispielprojekt nach %1 kopiert.").arg(project));

    lbtest::KeepPreview preview;
    // The pages go to an object that keeps them. The module's own output is set back right after
    // the click, because preview is a local object and must not be used once the test has ended.
    program->Module().Reports.SetOutputDevices(&preview);
    lbtest::MainWidgets(main).BBUrkunde->click();
    program->Module().Reports.SetOutputDevices(&program->Module().ReportOutput);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    EXPECT_EQ(int(preview.shown.pages.size()), athletesInResults());

    // A project of the user's own at the default place is never written over, and with
    // settings nothing is copied either.
    lbtest::runSqlite(main.ResultsPath(), QStringLiteral("DELETE FROM RaceRecords;"));
    // The folder is still there, but now has no template and an empty results table. A second copy
    // of the sample would bring both back, and the checks after the restart would show it.
    QFile::remove(main.TemplatePath());
    program.reset();
    QFile::remove(settingsFile());
    start();
    EXPECT_FALSE(QFile::exists(cfg().EdDBTemplate->text()));
    EXPECT_EQ(athletesInResults(), 0);
    EXPECT_FALSE(lbtest::MainWidgets(program->Window()).SBarResult->isVisible());
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, TeamsAndRunnersWithoutAFirstNamePrintTheirNameWithTheSampleTemplate)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(useSampleProjectIn(dir));
    // The three rows become pages 0 to 2: a team without first name and age-class place, a runner
    // with a surname only, and one with both names. Just the first lacks a text, hence the count
    // of 1 below.
    lbtest::ResultRow team = lbtest::herbstlaufRow("R1", "11", "", "Lauftreff Lindenhain", "10 km", "M35", "1");
    team.akPlatz.clear();   // the age-class line keeps the rule of today: it vanishes
    const lbtest::ResultRow surname = lbtest::herbstlaufRow("R1", "12", "", "Brandt", "10 km", "M35", "2");
    const lbtest::ResultRow both = lbtest::herbstlaufRow("R1", "13", "Anna", "Berg", "10 km", "W35", "3");
    cfg().EdDBNames->setText(lbtest::makeResultsFile(dir.path(), {team, surname, both}, QStringLiteral("Team.abs")));

    // The status window's second line while the pages are made.
    struct NotingPreview : lbtest::KeepPreview
    {
        QStringList notes;
        void Status(const QString &text, ReportSystem &system) override
        {
            // Calls with an empty text are left out, so the last entry is the note as it stood
            // while progress was still being reported.
            if (!text.isEmpty())
                notes << system.StatusNote;
        }
    } preview;
    program->Module().Reports.SetOutputDevices(&preview);
    lbtest::MainWidgets(main).BBUrkunde->click();
    program->Module().Reports.SetOutputDevices(&program->Module().ReportOutput);
    ASSERT_EQ(preview.shown.pages.size(), 3u);
    ASSERT_FALSE(preview.notes.isEmpty());
    EXPECT_EQ(preview.notes.constLast(),
              QStringLiteral("Auf 1 Urkunde fehlt ein Text, weil ein Platzhalter leer ist."));
    EXPECT_TRUE(program->Module().Reports.StatusNote.isEmpty());   // gone with the run
    ReportSystem noted;
    noted.StatusNote = QStringLiteral("Hinweis");
    // The real output is called directly here, since the run above went to the preview. It has to
    // put the note on a second line below the status text.
    program->Module().ReportOutput.Status(QStringLiteral("Erzeuge Seite 1"), noted);
    ASSERT_NE(program->Module().ReportOutput.StatusWindow(), nullptr);
    EXPECT_EQ(program->Module().ReportOutput.StatusWindow()->StatusText(), QStringLiteral("Erzeuge Seite 1\nHinweis"));
    program->Module().ReportOutput.Status(QString(), noted);
    const QStringList expectedNames = {"Lauftreff Lindenhain", "Brandt", "Anna Berg"};
    for (size_t p = 0; p < 3; ++p) {
        const QStringList &texts = preview.shown.pages[p].texts;
        // contains() on a string list compares whole entries, so a name printed with the blank of
        // the missing first name, " Brandt", would not pass.
        EXPECT_TRUE(texts.contains(expectedNames[int(p)])) << texts.join('|').toStdString();
        const bool ageClassLine = std::any_of(texts.begin(), texts.end(),
                                              [](const QString &t) { return t.startsWith(QStringLiteral("(AK ")); });
        // The line starting with "(AK " is expected on pages 1 and 2 and missing on page 0, whose
        // row has no age-class place.
        EXPECT_EQ(ageClassLine, p != 0) << p;
    }
    EXPECT_EQ(program->Module().Outputs.VanishedCertificates(), 1);
    EXPECT_EQ(QTextDocumentFragment::fromHtml(lbtest::MainWidgets(main).SBarResult->text()).toPlainText(),
              QStringLiteral("Auf 1 Urkunde fehlt ein Text, weil ein Platzhalter leer ist."));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, AnImportWithoutAResultsFileSaysSoBeforeTheFileAndItsColumns)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("zeiten.csv"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The CSV file is well formed and has a data row, so the missing results file is the one
    // reason left for the import to stop.
    file.write("Startnr;Name\n1;Muster\n");
    // Closed before the import, so that the buffered bytes are in the file by the time it could be
    // read.
    file.close();
    cfg().EdDBNames->setText(dir.filePath(QStringLiteral("Results.abs")));
    main.ImportResults(csv);   // a dialog would block here
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
    EXPECT_TRUE(messages.texts()[0].contains(
        QStringLiteral("Die Ergebnisdatei %1 gibt es nicht.").arg(dir.filePath(QStringLiteral("Results.abs")))));
    EXPECT_TRUE(messages.texts()[0].endsWith(lb::MissingFileWayOut));
}

TEST_F(ProgramTest, OkInTheConfigurationWritesTheSettingsAtOnceAndAbbrechenWritesNothing)
{
    MainWindow &main = start();
    // Goes to the settings file through a QSettings of its own, so it reports what was stored and
    // not what the dialog's fields hold.
    auto stored = [] {
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QStringLiteral("Files/Template")).toString();
    };
    // Queued before the click, because the click blocks in the modal dialog. The timer then fires
    // in the dialog's own event loop and answers it.
    QTimer::singleShot(0, [this] {
        cfg().EdDBTemplate->setText(QStringLiteral("/srv/Abgebrochen.abs"));
        cfg().BBAbort->click();
    });
    lbtest::MainWidgets(main).SBConfig->click();
    // No file at all, which also shows that the start itself had not written one.
    EXPECT_FALSE(QFile::exists(settingsFile()));

    QTimer::singleShot(0, [this] {
        cfg().EdDBTemplate->setText(QStringLiteral("/srv/Herbstlauf/Templates/UTemplate001.abs"));
        cfg().EdDBNames->setText(QStringLiteral("/srv/Herbstlauf/Results/Results.abs"));
        cfg().BBOk->click();
    });
    lbtest::MainWidgets(main).SBConfig->click();
    // Written before any close, as a crash or a logout would find it.
    EXPECT_EQ(stored(), QStringLiteral("/srv/Herbstlauf/Templates/UTemplate001.abs"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, RecentProjectsKeepTheLastFiveAndChoosingOneSetsAllThreePaths)
{
    MainWindow &main = start();
    // Fills in the three paths of project n and saves them; it is the save that puts the project
    // on the recent list.
    auto use = [this](int n) {
        cfg().EdDBTemplate->setText(QStringLiteral("/srv/Lauf%1/Templates/UTemplate001.abs").arg(n));
        cfg().EdDBNames->setText(QStringLiteral("/srv/Lauf%1/Results/Results.abs").arg(n));
        cfg().EdWebOutDir->setText(QStringLiteral("/srv/Lauf%1/WebOut").arg(n));
        program->Window().SaveSettingsShowingErrors();
    };
    // After 1 to 7 the list reads 7, 6, 5, 4, 3, as 1 and 2 have dropped out. Using 4 again gives
    // 4, 7, 6, 5, 3, which the positions 0, 1 and 4 below check.
    for (int n = 1; n <= 7; ++n)
        use(n);
    use(4);   // used again: moves to the front, no second entry
    ASSERT_EQ(lbtest::MainWidgets(main).MenuRecent->actions().size(), 5);
    EXPECT_TRUE(lbtest::MainWidgets(main).MenuRecent->actions().at(0)->text().contains(QStringLiteral("Lauf4")));
    EXPECT_TRUE(lbtest::MainWidgets(main).MenuRecent->actions().at(1)->text().contains(QStringLiteral("Lauf7")));
    EXPECT_TRUE(lbtest::MainWidgets(main).MenuRecent->actions().at(4)->text().contains(QStringLiteral("Lauf3")));
    {
        // The keys in the file count from 1 and the menu from 0: Template2 belongs to position 1,
        // Lauf7, and WebOut5 to position 4, Lauf3.
        QSettings file(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Zuletzt/Template2")).toString(),
                  QStringLiteral("/srv/Lauf7/Templates/UTemplate001.abs"));
        EXPECT_EQ(file.value(QStringLiteral("Zuletzt/WebOut5")).toString(), QStringLiteral("/srv/Lauf3/WebOut"));
    }

    // The list survives a restart; an entry sets all three paths and keeps them.
    EXPECT_TRUE(main.close());
    program.reset();
    // The reference main belongs to the destroyed program from here on, so the rest of the test
    // uses the new window.
    MainWindow &again = start();
    ASSERT_EQ(lbtest::MainWidgets(again).MenuRecent->actions().size(), 5);
    // Position 2 of 4, 7, 6, 5, 3 is Lauf6. Choosing it also moves it to the front, so it is
    // stored as Template1 below.
    lbtest::MainWidgets(again).MenuRecent->actions().at(2)->trigger();
    EXPECT_EQ(again.TemplatePath(), QStringLiteral("/srv/Lauf6/Templates/UTemplate001.abs"));
    EXPECT_EQ(again.ResultsPath(), QStringLiteral("/srv/Lauf6/Results/Results.abs"));
    EXPECT_EQ(again.WebOutDir(), QStringLiteral("/srv/Lauf6/WebOut"));
    QSettings file(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Files/Results")).toString(), QStringLiteral("/srv/Lauf6/Results/Results.abs"));
    EXPECT_EQ(file.value(QStringLiteral("Zuletzt/Template1")).toString(),
              QStringLiteral("/srv/Lauf6/Templates/UTemplate001.abs"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, PathsSurviveARestartExactlyAsTyped)
{
    MainWindow &main = start();
    // More than 300 characters, an umlaut and outer blanks are cases in which a path could be cut,
    // recoded or trimmed on its way through the file.
    const QString longPath = QStringLiteral("/srv/Läufe/") + QString(300, QLatin1Char('x')) + QStringLiteral("/T.abs");
    const QString spaced = QStringLiteral("  /tmp/Web Out/Ordner mit Ümlaut  ");

    // Changed in the dialog and left with "Abbrechen": still the setting, used at once.
    QTimer::singleShot(0, [this, &longPath, &spaced] {
        cfg().EdDBTemplate->setText(longPath);
        cfg().EdDBNames->clear();
        cfg().EdWebOutDir->setText(spaced);
        cfg().EdResultsUrl->setText(QStringLiteral("https://lauf.example/ergebnisse/"));
        cfg().BBAbort->click();
    });
    lbtest::MainWidgets(main).SBConfig->click();
    // The getters return the changed fields although the dialog was left with Abbrechen. The file
    // receives them when the main window closes.
    EXPECT_EQ(main.TemplatePath(), longPath);
    EXPECT_EQ(main.ResultsPath(), QString());
    EXPECT_EQ(main.WebOutDir(), spaced);
    EXPECT_EQ(main.ResultsUrl(), QStringLiteral("https://lauf.example/ergebnisse/"));

    int closed = 0;
    QObject::connect(&main, &MainWindow::Closed, [&closed] { ++closed; });
    EXPECT_TRUE(main.close());
    EXPECT_EQ(closed, 1);
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        // The time is optional in the pattern because DateTimeToStr leaves it out at exactly
        // midnight.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( .+)?$"))
                        .match(file.value(QStringLiteral("Main/LastUsed")).toString())
                        .hasMatch());
        EXPECT_EQ(file.value(QStringLiteral("Files/Template")).toString(), longPath);
        // An empty path must be stored as a key with an empty value. toString() would give an
        // empty text for a missing key too, so contains() is needed to tell the two apart.
        EXPECT_TRUE(file.contains(QStringLiteral("Files/Results")));
        EXPECT_EQ(file.value(QStringLiteral("Files/ResultsUrl")).toString(),
                  QStringLiteral("https://lauf.example/ergebnisse/"));
    }

    program.reset();
    start();
    EXPECT_EQ(cfg().EdDBTemplate->text(), longPath);
    EXPECT_EQ(cfg().EdDBNames->text(), QString());   // empty stays empty, not the default
    EXPECT_EQ(cfg().EdWebOutDir->text(), spaced);
    EXPECT_EQ(cfg().EdResultsUrl->text(), QStringLiteral("https://lauf.example/ergebnisse/"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ProgramTest, FailedWriteAtCloseIsShownAndTheWindowStaysOpen)
{
    MainWindow &main = start();
    // A folder where the settings file belongs cannot be written, not even by root.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    int closed = 0;
    QObject::connect(&main, &MainWindow::Closed, [&closed] { ++closed; });

    // QWidget::close() returns false when the window refuses the close event. The window has to
    // stay, and Closed must not be emitted, as long as the settings are not written.
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].title, lb::programName());
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
    // Two texts are accepted, because the failure can show when the key is opened or when a value
    // is written.
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("RegSetValue failed: Software\\QOM\\"))
                || messages.texts()[0] == QStringLiteral("RegOpenKey failed!"))
        << messages.texts()[0].toStdString();

    // With the obstacle gone the same window closes normally. The message count stays at 1, so the
    // second attempt reported nothing.
    ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
    EXPECT_TRUE(main.close());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(ProgramTest, SavedPathsSurviveAStartUpThatShowsAMessageOrEndsEarly)
{
    const QString templ = QStringLiteral("/srv/Herbstlauf/UTemplate001.abs");
    const QString results = QStringLiteral("/srv/Herbstlauf/Results.abs");
    const QString webOut = QStringLiteral("/srv/Herbstlauf/Web");
    auto save = [&] {
        // The object is local, so its destructor has written the values to the file before the
        // next program is built.
        QSettings file(settingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("Files/Template"), templ);
        file.setValue(QStringLiteral("Files/Results"), results);
        file.setValue(QStringLiteral("Files/WebOut"), webOut);
    };
    auto expectSaved = [&](const char *when) {
        QSettings file(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Files/Template")).toString(), templ) << when;
        EXPECT_EQ(file.value(QStringLiteral("Files/Results")).toString(), results) << when;
        EXPECT_EQ(file.value(QStringLiteral("Files/WebOut")).toString(), webOut) << when;
    };

    // Closed before the start timer ticked: the empty fields are not written over the paths.
    save();
    // Built without start(), so the start timer has had no chance to tick and the path fields are
    // still empty when the window closes.
    program = std::make_unique<Program>();
    EXPECT_TRUE(program->Window().close());
    program.reset();
    expectSaved("closed before the first tick");

    // The job intake's port is in use, so its error box is open while the windows are still
    // being created, and the user takes a moment to read it.
    QUdpSocket portInUse;
    portInUse.bind(QHostAddress::AnyIPv4, 44001);   // or another program holds it already
    // Stands in for a box that stays open for 300 ms. Events are handled meanwhile, in slices of
    // up to 20 ms, so timers, the start timer among them, can fire in the middle of the start-up.
    messages.onMessage = [](const lb::UserMessage &) {
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    MainWindow &main = start();
    // Without at least one message the handler above would never have run, and the checks that
    // follow would prove nothing about a box at start-up.
    EXPECT_GE(messages.count(), 1);
    EXPECT_EQ(cfg().EdDBTemplate->text(), templ);
    EXPECT_EQ(cfg().EdDBNames->text(), results);
    EXPECT_EQ(cfg().EdWebOutDir->text(), webOut);
    EXPECT_TRUE(main.close());
    expectSaved("after a box at start-up");
}

TEST(LastUsedText, DateThenLongTimeAndNoTimeAtMidnight)
{
    EXPECT_EQ(MainWindow::DateTimeToStr(QDateTime(QDate(2026, 12, 21), QTime(0, 0))), QStringLiteral("21.12.2026"));
    const QString noon = MainWindow::DateTimeToStr(QDateTime(QDate(2026, 1, 2), QTime(12, 34, 56)));
    // Date and time are checked apart, and of the time just the minutes and seconds, so the test
    // accepts different ways of writing the hour.
    EXPECT_TRUE(noon.startsWith(QStringLiteral("02.01.2026 "))) << noon.toStdString();
    EXPECT_TRUE(noon.contains(QStringLiteral("34:56"))) << noon.toStdString();
    // One second past midnight already counts as a time, so the text must be longer than the bare
    // date.
    EXPECT_NE(MainWindow::DateTimeToStr(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1))), QStringLiteral("02.01.2026"));
}

// --- Window -----------------------------------------------------------------------------

TEST_F(ProgramTest, SizeIsHeldWithinItsLimitsAndTheResizeRuleFollows)
{
    MainWindow &main = start();
    EXPECT_EQ(main.windowTitle(), lb::programName());
    EXPECT_EQ(main.size(), QSize(372, 195));
    // Width is held within 372 to 500 and height within 195 to 220, each on its own: 371 x 221
    // becomes 372 x 220, and 501 x 194 becomes 500 x 195.
    const struct
    {
        QSize asked, held;
    } cases[] = {
        {{450, 210}, {450, 210}}, {{100, 100}, {372, 195}}, {{2000, 2000}, {500, 220}},
        {{371, 221}, {372, 220}}, {{501, 194}, {500, 195}}, {{372, 195}, {372, 195}},
    };
    for (const auto &c : cases) {
        main.resize(c.asked);
        // Pending events are handled first, so that the children have their new places when they
        // are measured.
        QApplication::processEvents();
        EXPECT_EQ(main.size(), c.held) << c.asked.width() << "x" << c.asked.height();
        const int clientWidth = main.centralWidget()->width();
        EXPECT_EQ(clientWidth, main.width());
        // The right edges keep a fixed distance from the window's edge. At a client width of 450
        // the exit button ends at 435 and the preview check box at 442.
        EXPECT_EQ(lbtest::MainWidgets(main).SBExit->x() + lbtest::MainWidgets(main).SBExit->width(), clientWidth - 15);
        EXPECT_EQ(lbtest::MainWidgets(main).CBShowPrintPreview->x()
                      + lbtest::MainWidgets(main).CBShowPrintPreview->width(),
                  clientWidth - 8);
        EXPECT_EQ(lbtest::MainWidgets(main).PSButton->width(), clientWidth);
    }
}

TEST_F(ProgramTest, ToolbarOptionsAndStatusBarAsAUserMeetsThem)
{
    MainWindow &main = start();
    // The expected toolbar from left to right. Tag 0 marks a button that shows an icon and has its
    // text as tool tip; the others show the text itself and carry the tag that their command is
    // recognised by.
    const struct
    {
        QWidget *button;
        int x;
        const char *text;
        int tag;
    } toolbar[] = {
        {lbtest::MainWidgets(main).SBNewFromTemplate, 8, "Neu aus Template", 0},
        {lbtest::MainWidgets(main).SBOpen, 32, "Datei öffnen", 0},
        {lbtest::MainWidgets(main).SBConfig, 56, "Konfiguration", 0},
        {lbtest::MainWidgets(main).SBSelectPrinter, 81, "Drucker auswählen", 0},
        {lbtest::MainWidgets(main).BBUrkunde, 128, "Drucken ...", 100},
        {lbtest::MainWidgets(main).BBWebExport, 222, "WebExport", 200},
    };
    for (const auto &t : toolbar) {
        EXPECT_EQ(t.button->x(), t.x) << t.text;
        EXPECT_TRUE(t.button->isVisible()) << t.text;
        // The tag also decides the cast: a control with a tag is a QPushButton, one without is a
        // QToolButton. A new row has to keep to this, because static_cast does not check it.
        if (t.tag) {
            EXPECT_EQ(static_cast<QPushButton *>(t.button)->text(), QString::fromUtf8(t.text));
            EXPECT_EQ(t.button->width(), 91);
            EXPECT_EQ(t.button->property("Tag").toInt(), t.tag);
        } else {
            EXPECT_EQ(t.button->toolTip(), QString::fromUtf8(t.text));
            EXPECT_EQ(t.button->size(), QSize(25, 25));
            EXPECT_FALSE(static_cast<QToolButton *>(t.button)->icon().isNull());
        }
    }
    EXPECT_EQ(lbtest::MainWidgets(main).SBExit->toolTip(), QStringLiteral("Beenden"));
    EXPECT_EQ(lbtest::MainWidgets(main).PSButton->height(), 33);
    EXPECT_FALSE(lbtest::MainWidgets(main).SBMyJSONDemo->isVisible());
    EXPECT_EQ(lbtest::MainWidgets(main).LBDemo->text(), QStringLiteral("Zum Einrichten der Urkundenvorlage:"));
    EXPECT_EQ(lbtest::MainWidgets(main).LBDemo->pos(), QPoint(8, 40));
    EXPECT_EQ(lbtest::MainWidgets(main).CBShowFieldNames->pos(), QPoint(8, 56));
    EXPECT_EQ(lbtest::MainWidgets(main).CBShowPrintPreview->pos(), QPoint(8, 72));
    EXPECT_TRUE(lbtest::MainWidgets(main).CBShowPrintPreview->isChecked());
    EXPECT_FALSE(lbtest::MainWidgets(main).CBShowFieldNames->isChecked());
    EXPECT_TRUE(main.ShowPrintPreview());
    EXPECT_FALSE(main.ShowFieldNames());
    EXPECT_FALSE(lbtest::MainWidgets(main).PBar->isVisible());
    EXPECT_EQ(lbtest::MainWidgets(main).SBarPrinterLabel->text(), QStringLiteral("Drucker:"));
    EXPECT_EQ(lbtest::MainWidgets(main).SBarPrinterLabel->width(), 80);

    // Works out the expected printer: the system's default, else the first one available. value(0)
    // gives an empty name for an empty list, where at(0) would fail.
    QString printer = QPrinterInfo::defaultPrinterName();
    if (printer.isEmpty())
        printer = QPrinterInfo::availablePrinterNames().value(0);
    EXPECT_EQ(main.PrinterName(), printer);
    // Without a printer PrinterName() stays empty, and just the label shows the replacement text
    // in brackets.
    EXPECT_EQ(lbtest::MainWidgets(main).SBarPrinter->text(),
              printer.isEmpty() ? QStringLiteral("(kein Drucker eingerichtet)") : printer);
}

TEST_F(ProgramTest, MenuHoldsItsItemsWithAccessKeysAndShortcuts)
{
    MainWindow &main = start();
    // Flattens the menu bar into lines: a title, then its items indented by two blanks, with
    // shortcut and tag behind the text. One comparison then covers order, texts, access keys,
    // shortcuts and tags.
    QStringList seen;
    for (QAction *menuAction : main.menuBar()->actions()) {
        seen << menuAction->text();
        // One level is walked, so a submenu appears as a single line without its entries.
        for (QAction *item : menuAction->menu()->actions()) {
            QString line = QStringLiteral("  ") + (item->isSeparator() ? QStringLiteral("-") : item->text());
            if (!item->shortcut().isEmpty())
                line += QStringLiteral(" [") + item->shortcut().toString() + QLatin1Char(']');
            // A dynamic property that was never set comes back invalid, so items without a tag get
            // no addition.
            if (item->property("Tag").isValid())
                line += QStringLiteral(" Tag ") + item->property("Tag").toString();
            seen << line;
        }
    }
    const QStringList expected = {
        "&Datei",
        "  Neu aus Template anlegen ...",
        "  Zuletzt verwendet",
        "  -",
        "  ö&ffnen ... [Ctrl+O]",
        "  drucken (Urkunden) Tag 100",
        "  exportieren (für Web) Tag 200",
        "  -",
        "  Ergebnisse importieren ...",
        "  &Ergebnisse [Ctrl+E]",
        "  -",
        "  Urkunden-Server starten/beenden",
        "  -",
        "  &Beenden",
        "Konfiguration",
        "  Konfiguration [Ctrl+C]",
        "  Urkunde [Ctrl+U]",
        "&Hilfe",
        "  &Hilfe [F1]",
        "  -",
        "  Ü&ber [Ctrl+F1]",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ProgramTest, ControlCOpensTheConfigurationOnlyFromTheMainWindow)
{
    MainWindow &main = start();
    int opened = 0;
    QObject::connect(lbtest::MainWidgets(main).ConfigAction, &QAction::triggered, [&opened] { ++opened; });
    // Whenever the configuration comes up modally, it is closed again.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this] {
        // The timer keeps running through the whole test. It therefore acts only while the dialog
        // is the active modal window, and leaves it open when it is shown without blocking further
        // down.
        if (QApplication::activeModalWidget() == &cfg())
            cfg().BBAbort->click();
    });
    closer.start(20);

    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    // Ctrl with a letter carries the letter's place in the alphabet as its character: C is the
    // third, so 0x03. The call returns after the timer has closed the dialog that the shortcut
    // opened.
    EXPECT_TRUE(typeControlKey(Qt::Key_C, QStringLiteral("\x03")));
    EXPECT_EQ(opened, 1);

    // In the program's other windows Ctrl+C copies, whether a window of its own (the editor's
    // kind) or one that belongs to the main window (help, a dialog shown without blocking).
    main.HelpFile = lbtest::programDir() + QStringLiteral("/Lorbeerblatt.html");
    lbtest::MainWidgets(main).HelpAction->trigger();
    HelpWindow *help = main.OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == help; }));
    help->Browser->setFocus();
    help->Browser->selectAll();
    // Emptied first, so that any text found afterwards must come from this key press.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(typeControlKey(Qt::Key_C, QStringLiteral("\x03")));
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    help->close();

    cfg().EdDBTemplate->setText(QStringLiteral("/srv/Herbstlauf/UTemplate001.abs"));
    cfg().ShowNonModal();
    // The key goes to the focus widget or the active window, so the test waits until the dialog is
    // really active.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &cfg(); }));
    cfg().EdDBTemplate->setFocus();
    cfg().EdDBTemplate->selectAll();
    EXPECT_FALSE(typeControlKey(Qt::Key_C, QStringLiteral("\x03")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/srv/Herbstlauf/UTemplate001.abs"));
    // Still 1, from the press in the main window: the presses in the help window and in the dialog
    // did not reach the action.
    EXPECT_EQ(opened, 1);
    cfg().hide();
}

TEST_F(ProgramTest, MenuShortcutsWorkWithTheCursorInTheStartNumberField)
{
    MainWindow &main = start();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    lbtest::MainWidgets(main).EdStartNr->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == lbtest::MainWidgets(main).EdStartNr; }));

    // The counters follow the actions and not the windows they open, so they count exactly what
    // the shortcuts triggered.
    int results = 0, config = 0;
    QObject::connect(lbtest::MainWidgets(main).ResultsAction, &QAction::triggered, [&results] { ++results; });
    QObject::connect(lbtest::MainWidgets(main).ConfigAction, &QAction::triggered, [&config] { ++config; });
    QTimer closer;
    // Pressing Ctrl+C without a selection opens the configuration modally and would block the
    // test; this timer closes it again.
    QObject::connect(&closer, &QTimer::timeout, [this] {
        if (QApplication::activeModalWidget() == &cfg())
            cfg().BBAbort->click();
    });
    closer.start(20);

    EXPECT_TRUE(typeControlKey(Qt::Key_E, QStringLiteral("\x05")));
    EXPECT_EQ(results, 1);
    // The results window is closed and the main window made active again, because window shortcuts
    // work in the active window. The focus is then set anew, as the window change may have moved
    // it.
    main.Results()->close();
    main.activateWindow();
    lbtest::MainWidgets(main).EdStartNr->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == lbtest::MainWidgets(main).EdStartNr; }));

    // Ctrl+C: with nothing selected in the field, the configuration; with a selection, a copy.
    EXPECT_TRUE(typeControlKey(Qt::Key_C, QStringLiteral("\x03")));
    EXPECT_EQ(config, 1);
    main.activateWindow();
    lbtest::MainWidgets(main).EdStartNr->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == lbtest::MainWidgets(main).EdStartNr; }));
    lbtest::MainWidgets(main).EdStartNr->setText(QStringLiteral("4711"));
    // The selection is what makes the difference: the field then claims Ctrl+C for copying, no
    // shortcut takes it, and config stays at 1.
    lbtest::MainWidgets(main).EdStartNr->selectAll();
    QApplication::clipboard()->clear();
    EXPECT_FALSE(typeControlKey(Qt::Key_C, QStringLiteral("\x03")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("4711"));
    EXPECT_EQ(config, 1);
}

TEST_F(ProgramTest, ProgressBarShowsOnlyWhileACommandWorks)
{
    MainWindow &main = start();
    // The three calls are made directly, so the bar can be checked between them without running a
    // command.
    main.ProgressStart(3);
    EXPECT_TRUE(lbtest::MainWidgets(main).PBar->isVisible());
    EXPECT_EQ(lbtest::MainWidgets(main).PBar->value(), 0);
    EXPECT_EQ(lbtest::MainWidgets(main).PBar->maximum(), 3);
    // Five steps against a maximum of 3: the bar has to stop at 3 instead of running past its end.
    for (int i = 0; i < 5; ++i)
        main.ProgressStep();
    EXPECT_EQ(lbtest::MainWidgets(main).PBar->value(), 3);
    // bottom() of a QRect is top + height - 1, the last row inside it, so a bar that touches the
    // lower edge ends at the height minus 1.
    EXPECT_EQ(lbtest::MainWidgets(main).PBar->geometry().bottom(), main.centralWidget()->height() - 1);
    main.ProgressStop();
    EXPECT_FALSE(lbtest::MainWidgets(main).PBar->isVisible());
    EXPECT_EQ(lbtest::MainWidgets(main).PBar->value(), 0);
}

// --- Commands ---------------------------------------------------------------------------

TEST_F(ProgramTest, ConfigurationCommandsShowTheDialogModallyBesideTheMainWindow)
{
    MainWindow &main = start();
    main.move(100, 80);
    // Two toolbar buttons and two menu items that lead to the same dialog, held as functions so
    // that one loop can check them alike.
    const std::function<void()> commands[] = {
        [&] { lbtest::MainWidgets(main).SBOpen->click(); },
        [&] { lbtest::MainWidgets(main).SBConfig->click(); },
        [&] { lbtest::MainWidgets(main).OpenAction->trigger(); },
        [&] { lbtest::MainWidgets(main).ConfigAction->trigger(); },
    };
    for (const auto &command : commands) {
        QWidget *modal = nullptr;
        QPoint at;
        QTimer::singleShot(0, [&] {
            // Both values are taken while the dialog is open, since after OK it is no longer the
            // active modal window. The variables live outside the lambda for the checks that
            // follow the command.
            modal = QApplication::activeModalWidget();
            at = cfg().pos();
            cfg().BBOk->click();
        });
        command();
        EXPECT_EQ(modal, &cfg());
        // The offset counts from the corner of the window frame, title bar included: with the main
        // window at (100, 80) the dialog stands at (130, 100).
        EXPECT_EQ(at, main.frameGeometry().topLeft() + QPoint(30, 20));
        EXPECT_FALSE(cfg().isVisible());
    }

    // Already open without blocking (after a new project): the command brings it back modally.
    cfg().ShowNonModal();
    QWidget *modal = nullptr;
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget();
        cfg().BBOk->click();
    });
    // The click returns only when the modal run is over, and the timer queued above ends it. The
    // dialog must then be hidden, though it was open before the command.
    lbtest::MainWidgets(main).SBConfig->click();
    EXPECT_EQ(modal, &cfg());
    EXPECT_FALSE(cfg().isVisible());
}

TEST_F(ProgramTest, PrintAndExportCommandsAreToldApartByTheTagOfTheirControl)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    // Neither file is created in the new folder, so each command has to stop before it produces
    // any output.
    cfg().EdDBTemplate->setText(dir.filePath(QStringLiteral("fehlt.abs")));
    cfg().EdDBNames->setText(dir.filePath(QStringLiteral("fehlt auch.abs")));
    lbtest::MainWidgets(main).BBUrkunde->click();
    lbtest::MainWidgets(main).BBWebExport->click();
    lbtest::MainWidgets(main).PrintAction->trigger();
    lbtest::MainWidgets(main).ExportAction->trigger();
    // Each of the four reached the output commands, which could not open the two files.
    // The message names both missing files and the way to a working project.
    const QString text = messages.texts().value(0);
    // The list of four copies checks two things at once: there were exactly four messages, and
    // print and export worded them alike.
    EXPECT_EQ(messages.texts(), QStringList(4, text));
    EXPECT_TRUE(text.startsWith(OutputCommands::OpenFailedText + QStringLiteral("\n\n")));
    for (const QString &part :
         {QStringLiteral("Die Templatedatei %1 gibt es nicht.").arg(cfg().EdDBTemplate->text()),
          QStringLiteral("Die Ergebnisdatei %1 gibt es nicht.").arg(cfg().EdDBNames->text()), lb::MissingFileWayOut})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_FALSE(lbtest::MainWidgets(main).PBar->isVisible());
}

// Takes the file links the program opens, instead of the desktop's file manager.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this method by its name as a string, so it has to remain a slot
    // called open. The moc file included at the end of the source supplies the data for that
    // lookup.
    void open(const QUrl &url) { opened << url; }
};

TEST_F(ProgramTest, WebExportEndsWithTheResultInTheStatusBarAndALinkToTheFolder)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(useSampleProjectIn(dir));
    // The blank in the name is there for the link: after its way through the HTML it must still
    // lead to the same folder.
    const QString webOut = dir.filePath(QStringLiteral("Web Out"));
    cfg().EdWebOutDir->setText(webOut);
    const int athletes = athletesInResults();

    lbtest::MainWidgets(main).BBWebExport->click();
    EXPECT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    ASSERT_TRUE(lbtest::MainWidgets(main).SBarResult->isVisible());
    EXPECT_FALSE(lbtest::MainWidgets(main).SBarPrinter->isVisible());
    // The duration differs from run to run, so the pattern asks just for digits, a comma and one
    // more digit. The folder is escaped because a path can hold characters with a meaning in
    // regular expressions.
    const QString shown = QTextDocumentFragment::fromHtml(lbtest::MainWidgets(main).SBarResult->text()).toPlainText();
    // The sample's results leave one age-class line empty, which the outcome counts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 Urkunden in \\d+,\\d s nach %2 geschrieben\\. "
                                                  "Auf 1 Urkunde fehlt ein Text, weil ein Platzhalter leer ist\\.$")
                                       .arg(athletes)
                                       .arg(QRegularExpression::escape(QDir::toNativeSeparators(webOut))))
                    .match(shown)
                    .hasMatch())
        << shown.toStdString();

    FolderOpener opener;
    // The handler holds for the whole process and points to a local object, so it is removed again
    // right after the link has been followed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    const QRegularExpressionMatch link =
        QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\">")).match(lbtest::MainWidgets(main).SBarResult->text());
    ASSERT_TRUE(link.hasMatch()) << lbtest::MainWidgets(main).SBarResult->text().toStdString();
    // Emitting the label's signal stands in for a mouse click. The address is the one found in the
    // label's own text, so a wrong link would show in the comparison below.
    emit lbtest::MainWidgets(main).SBarResult->linkActivated(link.captured(1));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(opener.opened, QList<QUrl> {QUrl::fromLocalFile(webOut)});

    // The next command gives the printer its place back.
    main.ProgressStart(1);
    main.ProgressStop();
    EXPECT_FALSE(lbtest::MainWidgets(main).SBarResult->isVisible());
    EXPECT_TRUE(lbtest::MainWidgets(main).SBarPrinter->isVisible());
}

TEST_F(ProgramTest, CancelledPrinterSelectionLeavesTheStatusBar)
{
    MainWindow &main = start();
    // A name set by hand, so a change made by the cancelled dialog would be noticed in both the
    // status bar and PrinterName().
    main.SetCurrentPrinter(QStringLiteral("Testdrucker"));
    bool printDialogShown = false;
    QString confirmText;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        // When no print dialog is open the flag stays false and the lambda leaves before it uses
        // the pointer. The test then fails at the check after the click.
        printDialogShown = dialog != nullptr;
        if (!dialog)
            return;
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            confirmText = buttons->button(QDialogButtonBox::Ok)->text();
        dialog->reject();
    });
    lbtest::MainWidgets(main).SBSelectPrinter->click();
    EXPECT_TRUE(printDialogShown);
    EXPECT_EQ(confirmText, QStringLiteral("OK"));   // choosing a printer prints nothing
    EXPECT_EQ(lbtest::MainWidgets(main).SBarPrinter->text(), QStringLiteral("Testdrucker"));
    EXPECT_EQ(main.PrinterName(), QStringLiteral("Testdrucker"));
}

TEST_F(ProgramTest, ConfirmedPrinterSelectionBecomesTheCurrentPrinter)
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // The dialog can choose only among installed queues, so a machine without one skips the test
    // instead of failing it.
    if (printers.isEmpty())
        GTEST_SKIP() << "no printer queue installed";
    MainWindow &main = start();
    // Emptied first, so the name found afterwards cannot be the one the window had already taken
    // at its start.
    main.SetCurrentPrinter(QString());
    const QString wanted = printers.last();
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The list is looked up by its object name inside Qt's own dialog. Where it is not found,
        // the printer selected there is accepted, and the checks below decide whether it is the
        // wanted one.
        if (auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            choice->setCurrentIndex(choice->findText(wanted));
        dialog->accept();
    });
    lbtest::MainWidgets(main).SBSelectPrinter->click();
    EXPECT_EQ(main.PrinterName(), wanted);
    EXPECT_EQ(lbtest::MainWidgets(main).SBarPrinter->text(), wanted);
}

TEST_F(ProgramTest, ExitButtonAndMenuItemCloseTheProgramAfterWritingTheSettings)
{
    // Each round runs a program of its own from start to exit, once for the button and once for
    // the menu item.
    for (bool useMenu : {false, true}) {
        MainWindow &main = start();
        int closed = 0;
        QObject::connect(&main, &MainWindow::Closed, [&closed] { ++closed; });
        // Left open on purpose: exit has to close this window too, because another open window can
        // keep a Qt application running.
        cfg().ShowNonModal();
        if (useMenu)
            lbtest::MainWidgets(main).ExitAction->trigger();
        else
            lbtest::MainWidgets(main).SBExit->click();
        EXPECT_FALSE(main.isVisible());
        EXPECT_FALSE(cfg().isVisible());
        EXPECT_EQ(closed, 1);
        EXPECT_TRUE(QFile::exists(settingsFile()));
        // Removed between the rounds, so the second round's check finds a file that its own exit
        // has written.
        QFile::remove(settingsFile());
        program.reset();
    }
}

TEST_F(ProgramTest, ClosingTheMainWindowWhileAnExportWorksLetsTheExportFinishFirst)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(useSampleProjectIn(dir));
    cfg().EdWebOutDir->setText(dir.filePath(QStringLiteral("Web")));
    const int athletes = athletesInResults();
    // With more than one certificate there is work left when the close request arrives.
    ASSERT_GT(athletes, 1);

    int closed = 0;
    QObject::connect(&main, &MainWindow::Closed, [&closed] { ++closed; });
    bool closedWhileWorking = false;
    // The status window keeps the main window usable: its close box is clicked mid-run.
    QTimer::singleShot(0, [&] {
        // The timer fires when the export lets events through. The visible progress bar proves
        // that the close came in the middle of the run and not before or after it.
        closedWhileWorking = lbtest::MainWidgets(main).PBar->isVisible();
        main.close();
    });
    lbtest::MainWidgets(main).BBWebExport->click();

    EXPECT_TRUE(closedWhileWorking);
    // Closed is emitted exactly once, though the request came during the run and the window went
    // away later.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(main.isVisible());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Web/index.htm"))));
    // One PDF for each row of the results, so the run was completed and not cut short by the
    // close.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Web/PDF"))).entryList({QStringLiteral("*.pdf")}).size(), athletes);
    program.reset();
}

TEST_F(ProgramTest, AnErrorOfTheExportIsShownAtItsClickWithTheReasonAndTheWindowGoesOn)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(useSampleProjectIn(dir));
    lbtest::FullDisk disk;
    // Just the output folder lies on the full disk. The template and the results stay in dir, so
    // reading them works and the failure comes from writing.
    cfg().EdWebOutDir->setText(disk.path() + QStringLiteral("/Web"));

    // The tests' application has no net in its event delivery: an error that left the
    // click's handler would reach this call.
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *> {lbtest::MainWidgets(main).BBWebExport, nullptr}) {
        // The null pointer in the list stands for the menu item, so button and menu pass the same
        // checks. Clearing the recorder makes the expected count one message per command.
        messages.clear();
        if (button)
            button->click();
        else
            lbtest::MainWidgets(main).ExportAction->trigger();
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.messages()[0].title, lb::programName());
        EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
        EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("Kein Speicherplatz mehr auf dem Datenträger")))
            << messages.texts()[0].toStdString();
        EXPECT_FALSE(lbtest::MainWidgets(main).PBar->isVisible());
    }
    EXPECT_TRUE(main.isVisible());
}

// --- Help -------------------------------------------------------------------------------

TEST_F(ProgramTest, MissingHelpFileGivesKeineHilfeWithThePathInQuotes)
{
    MainWindow &main = start();
    // The help file is expected beside the executable under its name with the ending html.
    // completeBaseName() drops just the last ending, so a program file a.b.c would give a.b.html.
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    EXPECT_EQ(main.HelpFile,
              executable.absolutePath() + QLatin1Char('/') + executable.completeBaseName() + QStringLiteral(".html"));
    QTemporaryDir dir;
    // Then pointed into a new, empty folder, so the page is missing whatever lies beside the test
    // program.
    main.HelpFile = dir.filePath(QStringLiteral("Lorbeerblatt.html"));
    lbtest::MainWidgets(main).HelpAction->trigger();
    ASSERT_EQ(messages.count(), 1);
    const lb::UserMessage &shown = messages.messages()[0];
    EXPECT_EQ(shown.title, QStringLiteral("Keine Hilfe"));
    EXPECT_EQ(shown.icon, lb::MessageIcon::Error);
    EXPECT_EQ(shown.text, QStringLiteral("Hilfedatei \n\"") + main.HelpFile + QStringLiteral("\"\n nicht verfügbar."));
    // Both outcomes are accepted: no help window was ever created, or there is one that is not
    // shown.
    EXPECT_TRUE(main.OpenHelpWindow() == nullptr || !main.OpenHelpWindow()->isVisible());
}

TEST_F(ProgramTest, HelpWindowShowsThePageAtItsBeginning)
{
    MainWindow &main = start();
    QTemporaryDir dir;
    main.HelpFile = dir.filePath(QStringLiteral("Hilfe.html"));
    {
        // The inner block closes the file through its destructor, so the whole page is on disk
        // before the help command reads it.
        QFile page(main.HelpFile);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body><h1>Anfang</h1>");
        // Enough paragraphs to make the page longer than the window. Without a scroll range the
        // return to the beginning could not be observed.
        for (int i = 0; i < 300; ++i)
            page.write("<p>Absatz</p>");
        page.write("</body></html>");
    }
    lbtest::MainWidgets(main).HelpAction->trigger();
    HelpWindow *help = main.OpenHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->CurrentFile(), main.HelpFile);
    EXPECT_TRUE(help->Browser->toPlainText().startsWith(QStringLiteral("Anfang")));
    QScrollBar *scroll = help->Browser->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // Moved to the very end, so the value 0 after the second command can only come from going back
    // to the beginning.
    scroll->setValue(scroll->maximum());
    lbtest::MainWidgets(main).HelpAction->trigger();   // F1 again: back at the beginning
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_EQ(messages.count(), 0);

    // The shipped page beside the program opens the same way.
    main.HelpFile = lbtest::programDir() + QStringLiteral("/Lorbeerblatt.html");
    lbtest::MainWidgets(main).HelpAction->trigger();
    EXPECT_EQ(messages.count(), 0);
    // The pointer from the first command is used again: the new page must appear in the same
    // window, not in a second one.
    EXPECT_EQ(help->CurrentFile(), main.HelpFile);
    EXPECT_FALSE(help->Browser->toPlainText().trimmed().isEmpty());

    main.close();
    // The pointer is still used after the main window has closed, so closing has to hide the help
    // window and not delete it.
    EXPECT_FALSE(help->isVisible());
}

}   // namespace

#include "app_main_test.moc"
