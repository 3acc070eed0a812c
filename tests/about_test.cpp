// The about box: the window that AboutDialog builds, and the main window's about command.

#include "app/MainWindow.h"
#include "tests/support/MainWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"
#include "ui/AboutBox.h"
#include "ui/AboutDialog.h"

#include <QApplication>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The window's contents, copied while it is open, because the checks run after the modal call has
// returned.
struct Seen
{
    QString caption, product, version, copyright, comments, user, computer;
    bool modal = false;
    bool iconShown = false;
};

// Notes what the modal about window shows, then closes it with its OK button.
void closeAboutWindowWhenShown(Seen &seen)
{
    // The zero timer fires in the event loop of the modal window, so this has to be queued before
    // the call that blocks. The struct is captured by reference and must outlive that call.
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<AboutBox *>(QApplication::activeModalWidget());
        // A fatal assertion leaves just this lambda; the test body goes on with the empty texts in
        // seen.
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        seen.product = box->ProductName->text();
        seen.version = box->Version->text();
        seen.copyright = box->Copyright->text();
        seen.comments = box->Comments->text();
        seen.user = box->UserName->text();
        seen.computer = box->ComputerName->text();
        seen.modal = box->isModal();
        seen.iconShown = !box->ProgramIcon->pixmap().isNull();
        box->OkButton->click();
    });
}

TEST(AboutBox, ShowsTheFourTextsTheUserAndTheComputer)
{
    // An application icon is set first, since iconShown expects a pixmap that is not null.
    QApplication::setWindowIcon(QIcon(QPixmap(32, 32)));
    AboutDialog about;
    about.ProductName = QStringLiteral("Lorbeerblatt");
    about.Version = QStringLiteral("01.04 (2019-OCT-10; 18:56)");
    about.Copyright = QStringLiteral("Copyright © QOM");
    about.Comments = QStringLiteral("Eine Bemerkung, die so lang ist, dass sie in der zweiten Zeile weitergeht.");

    Seen seen;
    closeAboutWindowWhenShown(seen);
    about.Execute();

    EXPECT_EQ(seen.caption, QStringLiteral("About Lorbeerblatt"));
    EXPECT_EQ(seen.product, about.ProductName);
    EXPECT_EQ(seen.version, about.Version);
    EXPECT_EQ(seen.copyright, about.Copyright);
    EXPECT_EQ(seen.comments, about.Comments);
    // The expected name comes from the password database by effective user id, not from an
    // environment variable.
    const passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(seen.user, QString::fromLocal8Bit(entry->pw_name));
    EXPECT_EQ(seen.computer, QHostInfo::localHostName());
    EXPECT_FALSE(seen.computer.isEmpty());
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.iconShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AboutBox, WindowHasItsFixedSizeAndCommentsWrap)
{
    AboutDialog about;
    // Built without Execute, so nothing blocks and no timer is needed. ProductName is still empty,
    // which is why the caption expected below ends after the blank.
    const std::unique_ptr<AboutBox> box = about.CreateAboutWindow();
    EXPECT_EQ(box->size(), QSize(AboutBox::ClientWidth, AboutBox::ClientHeight));
    // Equal minimum and maximum sizes are how Qt keeps a window from being resized.
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_TRUE(box->Comments->wordWrap());
    EXPECT_TRUE(box->OkButton->isDefault());
    EXPECT_EQ(box->OkButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About "));
}

TEST(AboutBox, MainWindowCommandShowsTheVersionUnderTheProgramName)
{
    lbtest::MessageRecorder messages;
    MainWindow main;
    // Cleared before the command runs, so the empty text expected below also shows that the
    // command does not fill it in.
    main.About.Comments.clear();
    Seen seen;
    closeAboutWindowWhenShown(seen);
    lbtest::MainWidgets(main).AboutAction->trigger();

    EXPECT_EQ(seen.version, QStringLiteral("01.04 (2019-OCT-10; 18:56)"));
    EXPECT_EQ(seen.product, lb::programName());
    EXPECT_EQ(seen.caption, QStringLiteral("About ") + lb::programName());
    EXPECT_TRUE(seen.copyright.startsWith(QStringLiteral("Copyright ©")));
    EXPECT_EQ(seen.comments, QString());
    EXPECT_EQ(messages.count(), 0);
}

}   // namespace
