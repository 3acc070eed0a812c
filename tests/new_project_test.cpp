// New certificate project: copying the sample project into a chosen folder and picking the
// template of the copy.

#include "certificate/ProjectSecret.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "ui/ConfigurationDialog.h"
#include "ui/NewProject.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace lbtest;

namespace {

// Runs an action on a dialog as soon as it is shown (inside its modal loop).
class WhenShown : public QObject
{
public:
    // Stays on the dialog until this object is destroyed, since Qt then drops the filter. Setting
    // up a new answer for the same dialog therefore replaces the old one instead of adding to it.
    WhenShown(QDialog &dialog, std::function<void()> action) : m_action(std::move(action))
    {
        dialog.installEventFilter(this);
    }
    int shown = 0;

protected:
    // The show event arrives before the dialog's modal loop is running, so an accept or reject
    // made right here could not end that loop. The zero timer holds the action back until the loop
    // handles events. With this object as its context, a pending action is dropped if the object
    // goes first.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            QTimer::singleShot(0, this, [this] { m_action(); });
        }
        // False lets the event go on to the dialog, which still has to show itself.
        return false;
    }

private:
    std::function<void()> m_action;
};

// Types a name into the dialog's file name field, as a user would.
void typeFileName(QFileDialog &dialog, const QString &name)
{
    // The field is found by the object name Qt gives it in its own widget dialog. A native dialog
    // has no usable child of this kind, so this relies on the option set in SetUp.
    dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
}

// Compared whole, so the line breaks and the space after the hyphen count too.
const QString FirstText = QStringLiteral("Geben Sie ein Ziel für das neue Urkunden- Projekt an.\n"
                                         "Es werden die erforderlichen Daten aus dem Programmverzeichnis\n"
                                         "dorthin zur Weiterbearbeitung kopiert.");

class NewProjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A small program folder with its sample project.
        QDir(program.path()).mkpath(QStringLiteral("Ehrenblatt/Templates/Kranzvorlage"));
        QDir(program.path()).mkpath(QStringLiteral("Ehrenblatt/Results"));
        // Goes into the Templates folder, which came into being above as the parent of
        // Kranzvorlage.
        makeTemplateFile(program.filePath(QStringLiteral("Ehrenblatt/Templates")));
        // A results file without rows is enough, as the tests look only at its presence and its
        // path.
        makeResultsFile(program.filePath(QStringLiteral("Ehrenblatt/Results")), {});
        QFile html(program.filePath(QStringLiteral("Ehrenblatt/Templates/Kranzvorlage/index.htm")));
        ASSERT_TRUE(html.open(QIODevice::WriteOnly));
        html.write("<html></html>");
        html.close();

        // Both dialogs must be Qt's own widgets, or the tests could neither type a file name nor
        // accept from within the modal loop.
        for (QFileDialog *d : {&save, &open})
            d->setOption(QFileDialog::DontUseNativeDialog);
        // Paths outside both temporary folders: a field that still begins with "/alt/" after a run
        // was left alone by the command.
        cfg.EdDBTemplate->setText(QStringLiteral("/alt/UTemplate001.abs"));
        cfg.EdDBNames->setText(QStringLiteral("/alt/Results.abs"));
    }

    // Returns only when the whole command is over, so the answers for the dialogs and message
    // boxes must be set up before it.
    void run() { NewProjectFromTemplate(cfg, save, open, program.path()); }

    // Confirms the folder dialog with a folder name typed relative to base.
    void confirmSaveIn(const QString &base, const QString &typed)
    {
        // The folder has to exist already, because a file dialog in directory mode does not accept
        // a name it cannot find. With "." this is the base folder itself.
        QDir(base).mkpath(typed);
        // The lambda runs much later, inside run(), and so keeps its own copies of both strings.
        saveAnswer = std::make_unique<WhenShown>(save, [this, base, typed] {
            // Title and mode are noted while the dialog is open, as the command has set them by
            // then.
            saveTitle = save.windowTitle();
            saveFolderMode = save.fileMode() == QFileDialog::Directory;
            // The folder comes first, since the typed name is resolved against it: base "/x" and
            // "Lauf2026" give "/x/Lauf2026".
            save.setDirectory(base);
            typeFileName(save, typed);
            // QFileDialog makes accept() protected, while it is public in QDialog. The call is
            // virtual, so the file dialog's own checks still run.
            static_cast<QDialog &>(save).accept();
        });
    }
    // An empty file name means that the user cancels the pick.
    void answerOpen(const QString &file)
    {
        openAnswer = std::make_unique<WhenShown>(open, [this, file] {
            // Read before anything is typed, so it is the folder the command chose to start in.
            openStart = open.directory().absolutePath();
            cfgVisibleDuringPick = cfg.isVisible() && !cfg.isModal();
            if (file.isEmpty()) {
                open.reject();
            } else {
                typeFileName(open, file);
                static_cast<QDialog &>(open).accept();
            }
        });
    }

    // The order of the members matters. The configuration dialog takes a reference to the open
    // dialog and has the main window as its parent, so both stand before it, and it is destroyed
    // before its parent could delete it. The answers come last and go before the dialogs they
    // watch.
    QTemporaryDir program;
    QTemporaryDir target;
    QWidget mainWindow;
    QFileDialog save;
    QFileDialog open;
    ConfigurationDialog cfg {open, &mainWindow};
    MessageRecorder messages;
    std::unique_ptr<WhenShown> saveAnswer, openAnswer;
    QString saveTitle, openStart;
    bool saveFolderMode = false;
    bool cfgVisibleDuringPick = false;
};

}   // namespace

TEST_F(NewProjectTest, CopiesTheSampleAndPicksTheTemplateOfTheCopy)
{
    const QString sampleTemplate = program.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));
    // Taken before the copying, so the checks at the end can tell a secret carried over with the
    // file from a new one, and notice a change in the sample.
    const QByteArray sampleSecret = ProjectSecret::Ensure(sampleTemplate);
    // The sample folder is copied as a whole, so its own name is added below the folder the user
    // chose.
    const QString project = target.filePath(QStringLiteral("Lauf2026/Ehrenblatt"));
    confirmSaveIn(target.path(), QStringLiteral("Lauf2026"));
    answerOpen(project + QStringLiteral("/Templates/UTemplate001.abs"));
    // Answers are used up in the order of the boxes: the introduction, the location of the copy,
    // then the question about the other two paths.
    messages.queueAnswer(lb::MessageAnswer::Ok);
    messages.queueAnswer(lb::MessageAnswer::Ok);
    messages.queueAnswer(lb::MessageAnswer::No);   // keep the results and web folder
    run();

    EXPECT_EQ(saveTitle, QStringLiteral("Pfad für Templates festlegen ..."));
    EXPECT_TRUE(saveFolderMode);

    // Fatal on a mismatch, because the lines below index the messages.
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(messages.messages()[0].text, FirstText);
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Information);
    EXPECT_EQ(messages.messages()[1].text,
              QStringLiteral("Das Urkunden- Projekt liegt jetzt unter\n") + QDir::toNativeSeparators(project));

    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/Templates/UTemplate001.abs")));
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/Templates/Kranzvorlage/index.htm")));
    EXPECT_TRUE(QFile::exists(project + QStringLiteral("/Results/Results.abs")));
    EXPECT_EQ(messages.messages()[2].text,
              QStringLiteral("Ergebnisdatei und Web-Export-Ordner auch auf das neue Projekt setzen?"));
    EXPECT_EQ(messages.messages()[2].buttons, lb::MessageButtons::YesNo);

    // The pick starts in the copy, not in the sample, so the user lands on the new template.
    EXPECT_EQ(openStart, project);
    EXPECT_TRUE(cfgVisibleDuringPick);
    EXPECT_EQ(cfg.EdDBTemplate->text(),
              QDir::toNativeSeparators(project + QStringLiteral("/Templates/UTemplate001.abs")));
    EXPECT_EQ(cfg.EdDBNames->text(), QStringLiteral("/alt/Results.abs"));
    EXPECT_TRUE(QFile::exists(program.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"))));
    // The copy makes verification codes of its own; the sample keeps its secret.
    const QByteArray copySecret = ProjectSecret::Read(project + QStringLiteral("/Templates/UTemplate001.abs"));
    EXPECT_EQ(copySecret.size(), ProjectSecret::Bytes);
    EXPECT_NE(copySecret, sampleSecret);
    EXPECT_EQ(ProjectSecret::Read(sampleTemplate), sampleSecret);
}

TEST_F(NewProjectTest, JaPointsTheResultsAndTheWebFolderIntoTheNewProject)
{
    cfg.EdWebOutDir->setText(QStringLiteral("/alt/WebOut"));
    const QString project = target.filePath(QStringLiteral("Ehrenblatt"));
    // "." chooses the target folder itself, so the project lies directly below it.
    confirmSaveIn(target.path(), QStringLiteral("."));
    answerOpen(project + QStringLiteral("/Templates/UTemplate001.abs"));
    run();   // every question answered with its default, "Ja"

    EXPECT_EQ(messages.count(), 3);
    EXPECT_EQ(cfg.EdDBTemplate->text(),
              QDir::toNativeSeparators(project + QStringLiteral("/Templates/UTemplate001.abs")));
    EXPECT_EQ(cfg.EdDBNames->text(), QDir::toNativeSeparators(project + QStringLiteral("/Results/Results.abs")));
    EXPECT_TRUE(QFile::exists(cfg.EdDBNames->text()));
    // Only the path is compared here: the sample made in SetUp has no WebOut folder to copy.
    EXPECT_EQ(cfg.EdWebOutDir->text(), QDir::toNativeSeparators(project + QStringLiteral("/WebOut")));
}

TEST_F(NewProjectTest, CancellingEndsTheCommandWhereItStands)
{
    // The save dialog: nothing is copied, no second message, no dialog.
    saveAnswer = std::make_unique<WhenShown>(save, [this] { save.reject(); });
    // No answer is prepared for the open dialog, as the command must end before it gets that far.
    run();
    EXPECT_EQ(messages.texts(), QStringList {FirstText});
    EXPECT_TRUE(QDir(target.path()).isEmpty());
    EXPECT_FALSE(cfg.isVisible());

    // The template pick: the copy stays, the template path does not change.
    messages.clear();
    confirmSaveIn(target.path(), QStringLiteral("."));
    answerOpen(QString());
    run();
    // The introduction and the location. The question about the results and web folder comes only
    // after a template has been picked.
    EXPECT_EQ(messages.count(), 2);
    EXPECT_TRUE(QFile::exists(target.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"))));
    EXPECT_EQ(cfg.EdDBTemplate->text(), QStringLiteral("/alt/UTemplate001.abs"));
}

TEST_F(NewProjectTest, AnEarlierCopyIsOnlyReplacedAfterAsking)
{
    QDir(target.path()).mkpath(QStringLiteral("Ehrenblatt/Templates"));
    const QString earlier = target.filePath(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs"));
    // The table marks the file as the earlier one, as the sample template has no such table.
    runSqlite(earlier, QStringLiteral("CREATE TABLE Eigenes (x);"));
    messages.queueAnswer(lb::MessageAnswer::Ok);       // first information
    messages.queueAnswer(lb::MessageAnswer::Cancel);   // replace question
    confirmSaveIn(target.path(), QStringLiteral("."));
    answerOpen(QString());
    run();

    // At least the introduction, the replace question and the location.
    ASSERT_GE(messages.count(), 3);
    EXPECT_EQ(messages.messages()[1].buttons, lb::MessageButtons::YesAllNoCancel);
    // The query finds its table only if the earlier file is still there. The table is empty, hence
    // "0".
    EXPECT_EQ(querySqlite(earlier, QStringLiteral("SELECT count(*) FROM Eigenes")).at(0).at(0), QStringLiteral("0"));
    // Cancel ends the copying but not the command, which still names the project folder and offers
    // the pick.
    EXPECT_EQ(messages.messages().back().text,
              QStringLiteral("Das Urkunden- Projekt liegt jetzt unter\n")
                  + QDir::toNativeSeparators(target.filePath(QStringLiteral("Ehrenblatt"))));
}

TEST_F(NewProjectTest, WithoutASampleFolderTheMessageAndThePickNameTheTarget)
{
    // With nothing to copy, no Ehrenblatt folder appears in the target, so the message and the
    // pick name the chosen folder itself.
    ASSERT_TRUE(QDir(program.filePath(QStringLiteral("Ehrenblatt"))).removeRecursively());
    confirmSaveIn(target.path(), QStringLiteral("."));
    answerOpen(QString());
    run();
    ASSERT_GE(messages.count(), 2);
    EXPECT_EQ(messages.messages().back().text,
              QStringLiteral("Das Urkunden- Projekt liegt jetzt unter\n") + QDir::toNativeSeparators(target.path()));
    EXPECT_EQ(openStart, QDir(target.path()).absolutePath());
}

TEST(CopyDir, CopiesAFolderWithItsContentsIntoTheDestination)
{
    QTemporaryDir source, destination;
    QDir(source.path()).mkpath(QStringLiteral("Projekt/Unter"));
    QFile f(source.filePath(QStringLiteral("Projekt/Unter/a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A");
    // Closed first, so that the content is on disk when the folder is copied.
    f.close();
    // The source folder arrives under its own name, Projekt, and not just its contents.
    EXPECT_TRUE(CopyDir(source.filePath(QStringLiteral("Projekt")), destination.path()));
    EXPECT_TRUE(QFile::exists(destination.filePath(QStringLiteral("Projekt/Unter/a.txt"))));
}

TEST_F(NewProjectTest, AFolderInsideTheSampleIsRefusedWithoutCopyingIntoItself)
{
    const QString inside = program.filePath(QStringLiteral("Ehrenblatt/Results/Neu"));
    // The target lies below the folder being copied. A plain recursive copy would meet its own
    // output there and go ever deeper.
    confirmSaveIn(program.filePath(QStringLiteral("Ehrenblatt/Results")), QStringLiteral("Neu"));
    answerOpen(QString());
    run();

    // The introduction, the copy error and the location.
    ASSERT_EQ(messages.count(), 3) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.messages()[1].title, QStringLiteral("Fehler beim Kopieren"));
    EXPECT_FALSE(QFileInfo::exists(inside + QStringLiteral("/Ehrenblatt")));
    // Empty means that the refusal came before the first file or folder was made.
    EXPECT_TRUE(QDir(inside).isEmpty());
    EXPECT_EQ(messages.messages()[2].text,
              QStringLiteral("Das Urkunden- Projekt liegt jetzt unter\n") + QDir::toNativeSeparators(inside));
    EXPECT_EQ(openStart, inside);
    EXPECT_EQ(cfg.EdDBTemplate->text(), QStringLiteral("/alt/UTemplate001.abs"));
}
