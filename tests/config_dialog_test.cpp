// The configuration dialog as a real widget: its pages, the two picks through a real shared
// file dialog, the buttons and the resize rule.

#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/WidgetInput.h"
#include "ui/ConfigurationDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The data module's shared dialog as it is set up at start.
struct SharedOpenDialog
{
    QFileDialog dialog;
    SharedOpenDialog()
    {
        // Qt's own widget dialog is needed here, because answerDialog looks up the child line edit
        // fileNameEdit, which a native dialog does not have.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // This start title and filter differ from the ones both picks are expected to show, so a
        // pick that failed to set its own would be noticed.
        dialog.setWindowTitle(QStringLiteral("Urkunden- Vorlage öffnen"));
        dialog.setNameFilter(QStringLiteral("Urkunden *.abs (*.abs);;Alle Dateien (*)"));
    }
};

// A copy of what the dialog held while it ran. The dialog is shared, and the next pick changes
// these same properties.
struct Shown
{
    QString title;
    QStringList filters;
    QString folder;
};

// Answers the next run of the dialog: picks file (or cancels when empty) and notes what the
// user saw.
void answerDialog(QFileDialog &dialog, const QString &file, Shown &shown)
{
    // Must be called before the click that opens the dialog: that click blocks in a nested event
    // loop, and this queued zero timer fires inside it. The path is copied, but dialog and shown
    // are captured by reference, so both must live until the pick has returned.
    QTimer::singleShot(0, &dialog, [&dialog, file, &shown] {
        shown.title = dialog.windowTitle();
        shown.filters = dialog.nameFilters();
        shown.folder = dialog.directory().path();
        if (file.isEmpty()) {
            dialog.reject();
        } else {
            // As a user types the full path into the file name field.
            auto *nameField = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameField, nullptr);
            nameField->setText(file);
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // going through the base still runs the file dialog's own version.
            static_cast<QDialog &>(dialog).accept();   // QFileDialog::accept checks the choice
        }
    });
}

// Leaves an empty file on disk, closed when f goes out of scope. It has to exist because the
// shared dialog is in ExistingFile mode; its content plays no part in a pick.
QString makeFile(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

// The order of the members matters: cfg is built from a reference to open.dialog, so open must
// come before it and is destroyed after it. Each test gets a new set, so no field text or dialog
// title carries over.
class ConfigDialog : public ::testing::Test
{
protected:
    lbtest::MessageRecorder messages;
    SharedOpenDialog open;
    ConfigurationDialog cfg {open.dialog};
};

TEST_F(ConfigDialog, TreeIsTheOnlyWayBetweenThePages)
{
    ASSERT_EQ(cfg.PageTree->topLevelItemCount(), 2);
    EXPECT_EQ(cfg.PageTree->topLevelItem(0)->text(0), QStringLiteral("Pfade"));
    EXPECT_EQ(cfg.PageTree->topLevelItem(1)->text(0), QStringLiteral("Netzwerk"));
    // Child counts cannot be negative, so a sum of 0 means that neither entry has children.
    EXPECT_EQ(cfg.PageTree->topLevelItem(0)->childCount() + cfg.PageTree->topLevelItem(1)->childCount(), 0);
    EXPECT_FALSE(cfg.PageTree->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(cfg.PageTree->topLevelItem(1)->icon(0).isNull());
    EXPECT_EQ(cfg.PageStack->count(), 2);
    EXPECT_EQ(cfg.windowTitle(), QStringLiteral("Konfiguration"));

    cfg.show();
    EXPECT_EQ(cfg.PageStack->currentWidget(), cfg.PathsPage);
    EXPECT_EQ(cfg.PageTree->currentItem(), cfg.PageTree->topLevelItem(0));

    // Changing the current item is enough to switch the page; no mouse click is needed.
    cfg.PageTree->setCurrentItem(cfg.PageTree->topLevelItem(1));
    EXPECT_EQ(cfg.PageStack->currentWidget(), cfg.NetworkPage);
    cfg.PageTree->setCurrentItem(cfg.PageTree->topLevelItem(0));
    EXPECT_EQ(cfg.PageStack->currentWidget(), cfg.PathsPage);

    // Every show starts again on the paths page, with the tree selected.
    cfg.PageTree->setCurrentItem(cfg.PageTree->topLevelItem(1));
    // The network page is still selected when the dialog is hidden, so the checks after the next
    // show prove a reset of both the stack and the tree.
    cfg.hide();
    cfg.show();
    EXPECT_EQ(cfg.PageStack->currentWidget(), cfg.PathsPage);
    EXPECT_EQ(cfg.PageTree->currentItem(), cfg.PageTree->topLevelItem(0));
    cfg.hide();
}

TEST_F(ConfigDialog, ShowTabTakesAnIndexOutOfRangeAsTheFirstPage)
{
    const struct
    {
        int index;
        // Index 1 precedes each case that expects page 0, so that result cannot be left over from
        // the step before. The value 2 is the first index past the two pages, and -1 lies just
        // below the range.
        int page;
    } cases[] = {{1, 1}, {0, 0}, {1, 1}, {2, 0}, {1, 1}, {-1, 0}, {1, 1}, {99, 0}};
    for (const auto &c : cases) {
        cfg.ShowTab(c.index);
        EXPECT_EQ(cfg.PageStack->currentIndex(), c.page) << "index " << c.index;
    }
}

TEST_F(ConfigDialog, PicksPutTheChosenFullPathIntoTheirFieldAndSetTitleAndFilterEachTime)
{
    QTemporaryDir dir;
    const QString templ = makeFile(dir, QStringLiteral("Mein Template.abs"));
    const QString results = makeFile(dir, QStringLiteral("Ergebnisse.abs"));
    // A marker in the other field: it must survive the template pick, which may write only its own
    // field.
    cfg.EdDBNames->setText(QStringLiteral("unverändert"));
    // The start folder is wherever the dialog's last user left it.
    QTemporaryDir lastFolder;
    open.dialog.setDirectory(lastFolder.path());

    Shown shown;
    answerDialog(open.dialog, templ, shown);
    cfg.SBOpenTemplate->click();
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(shown.folder).canonicalPath(), QDir(lastFolder.path()).canonicalPath());
    EXPECT_EQ(shown.title, QStringLiteral("Urkunden- Template öffnen ..."));
    EXPECT_EQ(shown.filters,
              QStringList({QStringLiteral("Templates *.abs (*.abs)"), QStringLiteral("Alle Dateien (*)")}));
    EXPECT_EQ(cfg.EdDBTemplate->text(), templ);
    EXPECT_EQ(cfg.EdDBNames->text(), QStringLiteral("unverändert"));

    answerDialog(open.dialog, results, shown);
    cfg.SBOpenNames->click();
    EXPECT_EQ(shown.title, QStringLiteral("Datenbank für Namen öffnen ..."));
    EXPECT_EQ(shown.filters,
              QStringList({QStringLiteral("Leistungen *.abs (*.abs)"), QStringLiteral("Alle Dateien (*)")}));
    EXPECT_EQ(cfg.EdDBNames->text(), results);
    EXPECT_EQ(cfg.EdDBTemplate->text(), templ);

    // The results pick left its own title and filter on the shared dialog; the next template
    // pick shows its own again. Cancelling it keeps the field.
    EXPECT_EQ(open.dialog.windowTitle(), QStringLiteral("Datenbank für Namen öffnen ..."));
    answerDialog(open.dialog, QString(), shown);
    // Calls the handler directly instead of clicking the button. The empty path queued above makes
    // answerDialog reject, after the title has been noted.
    cfg.SBOpenTemplateClick();
    EXPECT_EQ(shown.title, QStringLiteral("Urkunden- Template öffnen ..."));
    EXPECT_EQ(cfg.EdDBTemplate->text(), templ);
    answerDialog(open.dialog, QString(), shown);
    cfg.SBOpenNamesClick();
    EXPECT_EQ(cfg.EdDBNames->text(), results);

    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ConfigDialog, TheWebFolderHasItsBrowseButtonAndOneOkClosesAfterAPick)
{
    QTemporaryDir dir;
    const QString web = dir.filePath(QStringLiteral("Web Out"));
    ASSERT_TRUE(QDir().mkpath(web));
    // Only "Web Out" was created, not the subfolder named here, so the browse dialog has to fall
    // back to the parent.
    cfg.EdWebOutDir->setText(dir.filePath(QStringLiteral("Web Out/noch nicht da")));
    QString startFolder;
    // The folder pick runs in its own dialog, OpenWebOut, not in the shared one. The start folder
    // is read before the path is typed.
    QTimer::singleShot(0, cfg.OpenWebOut, [this, &startFolder, &web] {
        startFolder = cfg.OpenWebOut->directory().absolutePath();
        cfg.OpenWebOut->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(web);
        static_cast<QDialog *>(cfg.OpenWebOut)->accept();
    });
    cfg.SBOpenWebOut->click();
    EXPECT_EQ(QDir(startFolder).canonicalPath(), QDir(web).canonicalPath());   // the nearest folder that exists
    EXPECT_EQ(cfg.EdWebOutDir->text(), web);

    // Shown as the main window shows it, a pick then one click on OK ends the dialog.
    const QString templ = makeFile(dir, QStringLiteral("T.abs"));
    // Neither Accepted (1) nor Rejected (0), so the value cannot pass for a real result.
    int result = -1;
    // Two event loops nest here. This timer fires inside cfg.exec(), and the one set by
    // answerDialog fires inside the file dialog that the button opens. The click on the button
    // returns only when the pick is over, so OK is pressed afterwards.
    QTimer::singleShot(0, &cfg, [this, &templ] {
        Shown shown;
        answerDialog(open.dialog, templ, shown);
        cfg.SBOpenTemplate->click();
        lbtest::clickLeftButton(cfg.BBOk, QPointF(cfg.BBOk->width() / 2.0, cfg.BBOk->height() / 2.0));
        // Without this way out exec() would go on running and the test would hang. Rejecting gives
        // 0, which fails the check on the result instead.
        if (cfg.isVisible())
            cfg.reject();   // a second click would have been needed
    });
    result = cfg.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(cfg.EdDBTemplate->text(), templ);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(ConfigDialog, OkAbortAndEscapeOnlyCloseAndKeepWhatWasTyped)
{
    // The outer spaces and the path that does not exist show that closing neither trims nor checks
    // the text.
    const QString typed = QStringLiteral("  /kein/Pfad/da.abs ");
    enum Close {
        Ok,
        Abort,
        Escape
    };
    for (Close how : {Ok, Abort, Escape}) {
        cfg.show();
        cfg.EdDBTemplate->setText(typed);
        cfg.EdDBNames->clear();
        cfg.EdWebOutDir->setText(QStringLiteral("WebOut"));
        if (how == Ok)
            cfg.BBOk->click();
        else if (how == Abort)
            cfg.BBAbort->click();
        else {
            // The key goes straight to the dialog, so the result does not depend on which widget
            // has the focus. sendEvent delivers it before returning, and visibility can be checked
            // at once.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&cfg, &escape);
        }
        EXPECT_FALSE(cfg.isVisible()) << "close way " << how;
        EXPECT_EQ(cfg.EdDBTemplate->text(), typed);
        EXPECT_EQ(cfg.EdDBNames->text(), QString());
        EXPECT_EQ(cfg.EdWebOutDir->text(), QStringLiteral("WebOut"));
    }
    EXPECT_TRUE(cfg.BBOk->isDefault());
    EXPECT_EQ(cfg.BBOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(cfg.BBAbort->text(), QStringLiteral("Abbrechen"));
}

TEST_F(ConfigDialog, ResizeKeepsFieldsTogetherAndButtonsAligned)
{
    cfg.show();
    EXPECT_EQ(cfg.size(), QSize(504, 308));
    // The sizes cover the opening size, a larger one, a smaller one and one below the minimum. For
    // 100 x 100 the dialog must stay at 250 or more each way, which is why the checks use the size
    // read back and not the one requested.
    for (const QSize size : {QSize(504, 308), QSize(800, 400), QSize(300, 260), QSize(100, 100)}) {
        cfg.resize(size);
        QApplication::processEvents();
        const QSize actual = cfg.size();
        EXPECT_GE(actual.width(), 250);
        EXPECT_GE(actual.height(), 250);
        const int fieldWidth = cfg.PageStack->contentsRect().width() - 54;
        for (QLineEdit *edit : {cfg.EdDBTemplate, cfg.EdDBNames, cfg.EdWebOutDir})
            EXPECT_EQ(edit->width(), fieldWidth) << actual.width();
        // QRect::right() is left + width - 1, so adding 1 gives the first pixel after the field,
        // and 15 is the gap. A field at x 10 with width 200 has right() 209, which puts the button
        // at 225.
        const int pickLeft = cfg.EdDBTemplate->geometry().right() + 1 + 15;
        EXPECT_EQ(cfg.SBOpenTemplate->x(), pickLeft);
        EXPECT_EQ(cfg.SBOpenNames->x(), pickLeft);
        // The button's right edge is converted to dialog coordinates, since its own x counts from
        // its parent. At a dialog width of 800 the edge must lie at 785.
        EXPECT_EQ(cfg.BBOk->mapTo(&cfg, QPoint(cfg.BBOk->width(), 0)).x(), actual.width() - 15);
        EXPECT_EQ(cfg.PageTree->width(), 116);
    }
    cfg.hide();
}

TEST_F(ConfigDialog, ShownNonModallyBesideItsOwner)
{
    cfg.ShowNonModal();
    EXPECT_TRUE(cfg.isVisible());
    EXPECT_FALSE(cfg.isModal());
    // With no active modal widget the owner keeps taking input while the dialog is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    cfg.hide();
}

}   // namespace
