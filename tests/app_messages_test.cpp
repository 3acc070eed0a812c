// The application's standard error display and the message boxes behind the message seam.

#include "app/Application.h"
#include "app/MessageBoxPresenter.h"
#include "store/Errors.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/QStringPrinter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Drives real Qt widgets and dialogs and checks what the user would get to read. The first two
// tests throw from connected handlers while a recorder stands in for the message box, so text,
// icon, title and buttons can be read back without a window. The presenter test opens the real
// modal box and answers it from a callback that runs inside the box's own event loop. The last
// test loads Qt's German texts into the application object first and then reads captions from a
// file dialog and an edit menu.
TEST(StandardErrorDisplay, ErrorLeavingAHandlerIsShownAndTheProgramGoesOn)
{
    lbtest::MessageRecorder messages;
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] {
        // Three ticks take three paths: the first throws the application's error type, the second
        // a standard exception, the third nothing.
        ++ticks;
        if (ticks == 1)
            throw EABSError(QStringLiteral("Tabelle RaceRecords nicht gefunden"));
        if (ticks == 2)
            throw std::runtime_error("Speicher voll");
    });
    // A minute is far longer than the test runs: the timer only has to be active to own an id, and
    // the ticks counted are those sent by hand.
    timer.start(60000);

    // A timer tick as the event loop delivers it, through the application's delivery.
    for (int i = 0; i < 3; ++i) {
        // QTimer emits timeout only for an event carrying its own id, so the id is read from the
        // running timer.
        QTimerEvent tick(timer.timerId());
        Application::DeliverEvent(&timer, &tick);
    }
    // Reaching 3 means neither exception got out of DeliverEvent or kept a later tick from its
    // handler. The third tick throws nothing, so two messages remain.
    EXPECT_EQ(ticks, 3);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Tabelle RaceRecords nicht gefunden"));
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
    EXPECT_EQ(messages.messages()[0].title, lb::programName());
    EXPECT_EQ(messages.messages()[0].buttons, lb::MessageButtons::Ok);
    EXPECT_EQ(messages.messages()[1].text, QStringLiteral("Speicher voll"));
}

TEST(StandardErrorDisplay, ClickHandlerErrorIsShownAndTheButtonStillWorks)
{
    lbtest::MessageRecorder messages;
    QPushButton button(QStringLiteral("WebExport"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        // Counting comes before the throw, so the failing click is included in the total.
        if (++clicks == 1)
            throw EReportError(QStringLiteral("Datei kann nicht geschrieben werden"));
    });
    button.show();
    for (int i = 0; i < 2; ++i) {
        // A button emits clicked when press and release both fall inside it; the centre does so
        // whatever size the style gives the button.
        const QPointF centre = QRectF(button.rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, button.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The held-buttons argument is empty here because at a release the left button is no
        // longer down.
        QMouseEvent release(QEvent::MouseButtonRelease, centre, button.mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        Application::DeliverEvent(&button, &press);
        Application::DeliverEvent(&button, &release);
    }
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(messages.texts(), QStringList(QStringLiteral("Datei kann nicht geschrieben werden")));
}

// The real message box: German buttons, and the answer of the button pressed.
struct BoxCase
{
    lb::MessageButtons buttons;
    // press is an index into this list, not into the order in which the box arranges its buttons.
    QStringList texts;
    int press;   // index of the button to press; -1 presses Escape
    lb::MessageAnswer expected;
};

TEST(MessageBoxPresenter, ShowsGermanButtonsAndReturnsTheAnswer)
{
    using A = lb::MessageAnswer;
    using B = lb::MessageButtons;
    // The Escape rows settle what dismissing the box means: Ok where that is the only button, No
    // for a plain yes/no question, Cancel wherever that button exists.
    const BoxCase cases[] = {
        {B::Ok, {"OK"}, 0, A::Ok},
        {B::Ok, {"OK"}, -1, A::Ok},
        {B::YesNo, {"Ja", "Nein"}, 0, A::Yes},
        {B::YesNo, {"Ja", "Nein"}, -1, A::No},
        {B::YesNoCancel, {"Ja", "Nein", "Abbrechen"}, 1, A::No},
        {B::YesNoCancel, {"Ja", "Nein", "Abbrechen"}, -1, A::Cancel},
        {B::YesAllNoCancel, {"Ja", "Ja, alle", "Nein", "Abbrechen"}, 1, A::YesToAll},
        {B::YesAllNoCancel, {"Ja", "Ja, alle", "Nein", "Abbrechen"}, 3, A::Cancel},
    };
    for (const BoxCase &c : cases) {
        QStringList shownTexts;
        QString shownTitle, shownText;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        // Queued before the call below, because that call returns only once the box is answered.
        // The zero timer fires in the box's event loop, when the box is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Copied out before the box is answered, since the comparisons run after it has
            // closed.
            shownTitle = box->windowTitle();
            shownText = box->text();
            shownIcon = box->icon();
            QList<QAbstractButton *> buttons = box->buttons();
            // The box orders buttons by role; the test compares the set and presses by text.
            for (QAbstractButton *b : buttons)
                shownTexts << b->text();
            // The early return also keeps -1 from being used as a list index further down.
            if (c.press < 0) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &escape);
                return;
            }
            for (QAbstractButton *b : buttons) {
                if (b->text() == c.texts.at(c.press))
                    b->click();
            }
        });
        const A answer = PresentInMessageBox(
            {lb::MessageIcon::Warning, QStringLiteral("Lorbeerblatt"), QStringLiteral("Datei ersetzen?"), c.buttons});
        // Sorting both sides ignores the order but still notices a missing, extra or doubled
        // button.
        QStringList sortedShown = shownTexts, sortedExpected = c.texts;
        sortedShown.sort();
        sortedExpected.sort();
        EXPECT_EQ(sortedShown, sortedExpected);
        EXPECT_EQ(answer, c.expected) << c.texts.join(QLatin1Char(',')).toStdString() << " press " << c.press;
        EXPECT_EQ(shownTitle, QStringLiteral("Lorbeerblatt"));
        EXPECT_EQ(shownText, QStringLiteral("Datei ersetzen?"));
        EXPECT_EQ(shownIcon, QMessageBox::Warning);
    }
}

// Qt's own dialogs in German, as the rest of the program.
TEST(GermanQtTexts, FileDialogAndEditMenuSpeakGerman)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations (Debian package qt6-translations-l10n) are not installed";
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));

    QFileDialog dialog;
    // Only Qt's own dialog is built from widgets, so the button box looked up below depends on
    // this option.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
    // The mnemonic mark is removed first: "&Öffnen" would compare as "Öffnen".
    EXPECT_EQ(QString(buttons->button(QDialogButtonBox::Open)->text()).remove(QLatin1Char('&')),
              QStringLiteral("Öffnen"));

    QLineEdit edit(QStringLiteral("Pfad"));
    // The caller owns the menu; declared after the line edit, it is also destroyed before it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    // Mnemonic and shortcut are cut off, so "&Kopieren\tStrg+C" becomes "Kopieren".
    for (const QAction *action : menu->actions())
        items << QString(action->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(items.contains(QStringLiteral("Kopieren"))) << items.join(QLatin1Char('|')).toStdString();
}

}   // namespace
