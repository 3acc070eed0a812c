// The template editor's list and card: loading a template file, the card and its write-back,
// the key filter, variables, the font and picture dialogs, and saving to the file.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/RecordedDocument.h"
#include "certificate/ReportSystem.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/NumericKeys.h"
#include "ui/TemplateEditor.h"
#include "ui/TemplateSketch.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lbtest;

namespace {

// The test files' results row, not the program's.
using lbtest::ResultRow;

// Lets the one-shot timer run out (its write-back happens in here), at most a few seconds.
void waitFor(const QTimer &timer)
{
    // The loop body runs before the condition is tested, so pending events are handled once even
    // when the timer is idle. Tests use that to show that an idle timer writes nothing. Reaching
    // the 3000 ms limit isn't reported here; the checks after the call then see the unchanged row.
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.isActive() && clock.elapsed() < 3000);
}

// Sends one press and one release per character straight to the widget, so neither focus nor an
// active window is needed. The key code is 0 and the character travels only in the event's text.
// Characters go in at the caret and add to what is there, so callers clear the field first when
// they want only the typed text.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Most tests work with two file names from the fixture: `file` is the template the checks read,
// while `path` is what the editor is told to open. Tests redirect `path` to simulate a wrong or
// changed template and leave `file` alone.
class EditorTest : public EditorFixture
{
protected:
    // The folder is checked before the editor is made, because the template the tests work on
    // lives in a temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeEditor();
    }

    QString cell(int row, int column) const { return ui->LVElements->item(row, column)->text(); }
    // Returns a copy of the list's row at the time of the call. A later edit or write-back doesn't
    // show in it, so tests call this again after each step.
    TemplateElement row(int r) const { return form->Rows()[r]; }
    // Reads the element's rows from the file itself, independent of the editor. The index follows
    // the SELECT: 0 is Visible, 1 Inhalt, 2 to 4 the position and width, 5 and 6 the font, 7 to 10
    // the four style flags, 11 Farbe. Repeated elements come in rowid order, and an element
    // without a row gives an empty vector.
    std::vector<QStringList> element(const QString &name) const
    {
        return querySqlite(file,
                           QStringLiteral("SELECT Visible, Inhalt, PosX, PosY, Width, FontName, FontSize, Fett, "
                                          "Kursiv, Unterstrichen, Zentriert, Farbe FROM Textfields WHERE "
                                          "Element = '%1' ORDER BY rowid")
                               .arg(name));
    }
    // Opening comes first because it reloads the list; selecting the row then fills the card from
    // the loaded values. The function returns void because the ASSERT macros leave it with a plain
    // return.
    void openAndSelect(int r)
    {
        form->OpenEditor();
        ASSERT_TRUE(form->isVisible());
        ui->LVElements->selectRow(r);
        ASSERT_EQ(form->SelectedRow(), r);
    }
};

}   // namespace

TEST(NumericKeys, FilterNumericKeyPassesOnlyDigitsMinusBackspaceAndTab)
{
    // The filter judges one character at a time without knowing the text around it, so a minus
    // passes wherever it is typed. Backspace and Tab must pass as well, or the fields could be
    // neither corrected nor left by keyboard. A failure prints the character code, since control
    // characters are unreadable.
    for (const QChar c : QStringLiteral("0123456789-\b\t"))
        EXPECT_EQ(NumericKeys::FilterNumericKey(c), c) << int(c.unicode());
    // A refused key comes back as QChar(0). Plus, point and comma are refused too, so only whole
    // numbers can be typed. Return and Escape don't count as field input either.
    for (const QChar c : QStringLiteral("aZ+., \r\x1b/:ä"))
        EXPECT_EQ(NumericKeys::FilterNumericKey(c), QChar(0)) << int(c.unicode());
}

TEST_F(EditorTest, CreatedWithCatalogueDefaultsAndAnEmptyDisabledCard)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Urkunde konfigurieren"));
    ASSERT_EQ(ui->LVElements->rowCount(), 11);
    ASSERT_EQ(ui->LVElements->columnCount(), 10);
    const QStringList captions {"Sichtbar", "Inhalt", "X", "Y", "L", "Font", "Größe", "FKUZ", "FarbCode", "Hinweise"};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(ui->LVElements->horizontalHeaderItem(c)->text(), captions[c]);
    const TemplateElements rows = form->Rows();
    // Before any file is loaded the list already shows the catalogue, row for row in catalogue
    // order. This is why the El... constants can serve as row numbers throughout these tests.
    for (int r = 0; r < ElementCount; ++r) {
        EXPECT_EQ(rows[r].element, ElementCatalogue()[r].element);
        EXPECT_TRUE(rows[r].visible);
        EXPECT_EQ(rows[r].contents, ElementCatalogue()[r].contents);
        EXPECT_EQ(rows[r].fkuz, ElementCatalogue()[r].fkuz);
        EXPECT_EQ(rows[r].hint, ElementCatalogue()[r].hint);
    }
    // -1 stands for no selection; the card and its font button are enabled only while a row is
    // selected.
    EXPECT_EQ(form->SelectedRow(), -1);
    EXPECT_FALSE(ui->GBCard->isEnabled());
    EXPECT_FALSE(ui->SBFontDialog->isEnabled());
    EXPECT_TRUE(ui->EdContents->text().isEmpty());
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("1"));
    EXPECT_FALSE(ui->RefreshList->isActive());
    // The write-back delay is short and single-shot: one pending write-back covers all changes
    // made before it fires.
    EXPECT_EQ(ui->RefreshList->interval(), 100);
    EXPECT_TRUE(ui->RefreshList->isSingleShot());
    EXPECT_GE(form->minimumWidth(), 500);
    EXPECT_GE(form->minimumHeight(), 482);
}

TEST_F(EditorTest, ResizingKeepsThePageAndOkAtTheRightOfItsBar)
{
    form->OpenEditor();
    // Covers a wide window, a large one and one at the minimum of 500 by 482 that the creation
    // test asks for, so the layout is checked while growing and while shrinking.
    for (const QSize size : {QSize(735, 482), QSize(1000, 700), QSize(500, 482)}) {
        form->resize(size);
        // Layouts are normally recalculated later from the event loop. Activating the outer one,
        // then the inner one, and handling events makes the geometry below current for this size.
        form->layout()->activate();
        ui->GBElements->layout()->activate();
        QCoreApplication::processEvents();
        // The page keeps its size in every window size; extra room must go elsewhere, and the note
        // below must not overlap it.
        EXPECT_EQ(ui->Sketch->size(), QSize(210, 297));
        EXPECT_LE(ui->Sketch->geometry().bottom(), ui->LbNote->y()) << size.width();
        // QRect::right() is one pixel short of the true edge on both sides of the subtraction, so
        // the error cancels out and the margin is exactly 15 pixels.
        EXPECT_EQ(ui->GBElements->contentsRect().right() - ui->BBOk->geometry().right(), 15) << size.width();
        EXPECT_LT(ui->BBAbort->x(), ui->BBOk->x());
    }
}

TEST_F(EditorTest, LoadAppliesRowsByNameKeepsMissingOnesAndReadsFlagsLoosely)
{
    // Each statement sets up one case: a missing row, a repeated row, flags in loose spelling, a
    // hidden row, an element the catalogue doesn't know and another background. The unknown
    // 'Fremd' row must be passed over without a message.
    runSqlite(
        file,
        QStringLiteral(
            "DELETE FROM Textfields WHERE Element = 'DSp3';"
            // a later row of the same element wins
            "INSERT INTO Textfields VALUES ('DSp0','Y','zweite','7','8','9','Courier New','11','N','N','N','N','255');"
            // flags in lower case and as words
            "UPDATE Textfields SET Visible='yes', Fett='y', Kursiv='yes', Unterstrichen='Yes', Zentriert='n' "
            "  WHERE Element = 'DSp1';"
            "UPDATE Textfields SET Visible='N' WHERE Element = 'DMResults';"
            "INSERT INTO Textfields VALUES ('Fremd','Y','x','1','1','1','Arial','1','N','N','N','N','0');"
            "UPDATE Template SET BackgroundFile = 'Blau.jpg';"));
    form->OpenEditor();
    ASSERT_TRUE(form->isVisible());
    EXPECT_TRUE(messages.texts().isEmpty());

    const TemplateElements rows = form->Rows();
    EXPECT_EQ(rows[ElDSp3].contents, ElementCatalogue()[ElDSp3].contents);
    EXPECT_EQ(rows[ElDSp0].contents, QStringLiteral("zweite"));
    EXPECT_EQ(rows[ElDSp0].x, QStringLiteral("7"));
    EXPECT_EQ(rows[ElDSp0].fontName, QStringLiteral("Courier New"));
    // The style text has one place each for Fett, Kursiv, Unterstrichen and Zentriert, with a dot
    // where the flag is off. Four times 'N' therefore gives four dots.
    EXPECT_EQ(rows[ElDSp0].fkuz, QStringLiteral("...."));
    EXPECT_EQ(rows[ElDSp0].colour, QStringLiteral("255"));
    EXPECT_TRUE(rows[ElDSp1].visible);
    // Traced from the UPDATE above: Fett 'y', Kursiv 'yes' and Unterstrichen 'Yes' all count as
    // set, Zentriert 'n' doesn't, which gives "FKU.".
    EXPECT_EQ(rows[ElDSp1].fkuz, QStringLiteral("FKU."));
    EXPECT_FALSE(rows[ElDMResults].visible);
    // The background's name is taken from the Template table; no Textfields row was added for it
    // here.
    EXPECT_EQ(rows[ElBGFile].contents, QStringLiteral("Blau.jpg"));
    // Hints aren't among the columns of the file, so loading has to leave the catalogue's text in
    // place.
    EXPECT_EQ(rows[ElDSp1].hint, ElementCatalogue()[ElDSp1].hint);

    // Not cleared before a load: a row the file lacks keeps what the list held.
    ui->LVElements->item(ElDSp3, 1)->setText(QStringLiteral("bearbeitet"));
    // The counterpart to the missing row: DSp2 is in the file, so the same edit must be
    // overwritten by the next load.
    ui->LVElements->item(ElDSp2, 1)->setText(QStringLiteral("bearbeitet"));
    form->OpenEditor();
    EXPECT_EQ(row(ElDSp3).contents, QStringLiteral("bearbeitet"));
    EXPECT_EQ(row(ElDSp2).contents, QStringLiteral("[Leistung]"));
}

TEST_F(EditorTest, OpeningWithoutAUsableTemplateShowsNothing)
{
    // The lambdas change the fixture's `path` by reference. All cases run on the same editor, so
    // none may leave anything behind in its list.
    const struct
    {
        const char *what;
        std::function<void()> prepare;
    } cases[] = {
        {"missing file", [&] { path = dir.filePath(QStringLiteral("fehlt.abs")); }},
        {"no database",
         [&] {
             // SQLite reads the header only at the first real access, so a text file can pass the
             // opening step and fail at the first statement. An empty file would not do, because
             // SQLite takes that for a new database.
             path = dir.filePath(QStringLiteral("kein.abs"));
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("Dies ist keine Datenbank, sondern nur Text, der lang genug ist.");
         }},
        {"empty Template table",
         [&] {
             // A valid database whose Template table has no row. It must be refused just like a
             // file that can't be read.
             path = dir.filePath(QStringLiteral("leer.abs"));
             runSqlite(path, QStringLiteral("CREATE TABLE Template (BackgroundFile VARCHAR(255));"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        form->OpenEditor();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();
        // A failed opening leaves the list as it was, here with the catalogue's background name.
        EXPECT_EQ(row(ElBGFile).contents, QStringLiteral("UrkundeGruen.jpg"));
    }
    // A plain SQLite open creates a missing file, so this guards against an editor that leaves an
    // empty database behind after a mistyped path.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fehlt.abs"))));   // nothing created by opening
    // Corrected path: the window opens.
    path = file;
    // The same form is used again, which shows that the failed attempts don't block a later
    // opening.
    form->OpenEditor();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(EditorTest, SelectionFillsTheCardAndDeselectionEmptiesIt)
{
    // Underline is added so that all four style boxes are ticked and each one's filling can be
    // seen; the colour isn't black, so the swatch can be told from its fallback.
    runSqlite(file, QStringLiteral("UPDATE Textfields SET Farbe='6790488', Unterstrichen='Y' WHERE Element='DSp3';"));
    openAndSelect(ElDSp3);
    EXPECT_TRUE(ui->GBCard->isEnabled());
    EXPECT_TRUE(ui->SBFontDialog->isEnabled());
    EXPECT_EQ(ui->LbElement->text(), QStringLiteral("DSp3"));
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("[Platz]. Platz"));
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("60"));
    EXPECT_EQ(ui->EdY0mm->text(), QStringLiteral("178"));
    EXPECT_EQ(ui->EdLmm->text(), QStringLiteral("50"));
    EXPECT_EQ(ui->LbFontName->text(), QStringLiteral("Arial"));
    EXPECT_EQ(ui->LbFontHeight->text(), QStringLiteral("28"));
    EXPECT_TRUE(ui->CBFett->isChecked());
    EXPECT_TRUE(ui->CBKursiv->isChecked());
    EXPECT_TRUE(ui->CBUnderline->isChecked());
    EXPECT_TRUE(ui->CBZentriert->isChecked());
    EXPECT_EQ(ui->PnColor->text(), QStringLiteral("6790488"));
    // The stored number holds red in the lowest byte, then green, then blue: 88 + 157 * 256 + 103
    // * 65536 = 6790488.
    EXPECT_EQ(ui->PnColor->palette().color(QPalette::Window), QColor(88, 157, 103));
    // The picture entry belongs to the background row alone, so it stays disabled here although
    // the card is enabled.
    EXPECT_FALSE(ui->PmBGFile->isEnabled());

    ui->LVElements->clearSelection();
    EXPECT_EQ(form->SelectedRow(), -1);
    EXPECT_FALSE(ui->GBCard->isEnabled());
    EXPECT_FALSE(ui->SBFontDialog->isEnabled());
    EXPECT_TRUE(ui->LbElement->text().isEmpty());
    EXPECT_TRUE(ui->EdContents->text().isEmpty());
    EXPECT_TRUE(ui->LbFontName->text().isEmpty());
    EXPECT_TRUE(ui->LbFontHeight->text().isEmpty());
    // Deselecting puts the number fields back to 1 instead of emptying them.
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("1"));
    EXPECT_EQ(ui->EdLmm->text(), QStringLiteral("5"));   // 1 is below the range of the length
    EXPECT_FALSE(ui->CBFett->isChecked());
    EXPECT_EQ(ui->PnColor->text(), QStringLiteral("6790488"));   // the swatch keeps its colour

    // With no row selected, changes of the card write nothing.
    ui->EdContents->setText(QStringLiteral("verloren"));
    // The timer must not even start without a row. The events are handled all the same, so that a
    // stray write would show in the check of every row below.
    EXPECT_FALSE(ui->RefreshList->isActive());
    waitFor(*ui->RefreshList);
    for (const TemplateElement &e : form->Rows())
        EXPECT_NE(e.contents, QStringLiteral("verloren"));
}

TEST_F(EditorTest, CardIsWrittenBackOnce100msAfterTheLastChange)
{
    openAndSelect(ElDTUrkunde);
    // X = 0 of the title line shows as 0, and the write-back leaves the row as it was ...
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("0"));
    // Filling the card sets its fields, and that must not count as an edit by the user. Whatever
    // follows from the selection has run by the end of this wait.
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElDTUrkunde).x, QStringLiteral("0"));

    // ... while typed text is taken as typed.
    ui->EdX0mm->clear();
    // The field was cleared first because typing inserts at the caret; otherwise the old 0 would
    // stay beside the 7.
    typeText(ui->EdX0mm, QStringLiteral("7"));
    // setText emits textChanged but not textEdited. The card has to react to the former, since
    // inserted variables and chosen pictures also reach the field through code.
    ui->EdContents->setText(QStringLiteral("Ehrenurkunde"));
    ui->CBKursiv->setChecked(false);
    ui->CBUnderline->setChecked(true);
    EXPECT_TRUE(ui->RefreshList->isActive());
    EXPECT_EQ(row(ElDTUrkunde).contents, QStringLiteral("Urkunde"));   // not yet
    waitFor(*ui->RefreshList);
    const TemplateElement e = row(ElDTUrkunde);
    EXPECT_EQ(e.x, QStringLiteral("7"));
    EXPECT_EQ(e.contents, QStringLiteral("Ehrenurkunde"));
    // The row began as "FK.Z". Kursiv goes off and Unterstrichen on, while the other two places
    // stay, which gives "F.UZ".
    EXPECT_EQ(e.fkuz, QStringLiteral("F.UZ"));
    EXPECT_EQ(e.colour, QStringLiteral("6790488"));
    // The card has no field for the hint, so the write-back must leave that column alone.
    EXPECT_EQ(e.hint, ElementCatalogue()[ElDTUrkunde].hint);
    EXPECT_FALSE(ui->RefreshList->isActive());

    // Changed back to what the card showed when the row was selected: written back as well.
    ui->EdX0mm->clear();
    // The row now holds 7 while the card returns to the 0 it showed at selection. A write-back
    // that compared the card with the values from the moment of selection would see no change and
    // leave the 7 in the row.
    typeText(ui->EdX0mm, QStringLiteral("0"));
    ui->EdContents->setText(QStringLiteral("Urkunde"));
    ui->CBKursiv->setChecked(true);
    ui->CBUnderline->setChecked(false);
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElDTUrkunde).x, QStringLiteral("0"));
    EXPECT_EQ(row(ElDTUrkunde).contents, QStringLiteral("Urkunde"));
    EXPECT_EQ(row(ElDTUrkunde).fkuz, QStringLiteral("FK.Z"));

    // Non-numeric values from the file: the spin control takes 0, the swatch black; the row
    // keeps what it holds until the user changes the field.
    ui->LVElements->item(ElDSp0, 2)->setText(QStringLiteral("abc"));
    // Column 8 is the colour code and column 2, set just before, is X. Both are written into the
    // list directly, as a load from an odd file would do.
    ui->LVElements->item(ElDSp0, 8)->setText(QStringLiteral("rot"));
    ui->LVElements->selectRow(ElDSp0);
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("0"));
    EXPECT_EQ(ui->PnColor->text(), QStringLiteral("0"));
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElDSp0).x, QStringLiteral("abc"));
    EXPECT_EQ(row(ElDSp0).colour, QStringLiteral("rot"));
}

TEST_F(EditorTest, MillimetreFieldsTakeOnlyFilteredKeysAndSpinWithinTheirRanges)
{
    openAndSelect(ElDSp2);
    ui->EdX0mm->clear();
    // The letters are dropped and the rest is kept, so "a-5x" leaves "-5".
    typeText(ui->EdX0mm, QStringLiteral("a-5x"));
    EXPECT_EQ(ui->EdX0mm->text(), QStringLiteral("-5"));
    ui->EdY0mm->clear();
    typeText(ui->EdY0mm, QStringLiteral("1234"));
    EXPECT_EQ(ui->EdY0mm->text(), QStringLiteral("123"));   // at most three characters
    waitFor(*ui->RefreshList);
    // Typed values aren't limited to the spin range: -5 reaches the row although stepping X stops
    // at 0.
    EXPECT_EQ(row(ElDSp2).x, QStringLiteral("-5"));
    EXPECT_EQ(row(ElDSp2).y, QStringLiteral("123"));

    const struct
    {
        UpDown *upDown;
        QLineEdit *edit;
        // Both limits are inclusive and belong to the spin control, not to what can be typed.
        int min, max;
    } spins[] = {{ui->UDX0, ui->EdX0mm, 0, 220}, {ui->UDY0, ui->EdY0mm, 0, 320}, {ui->UDL, ui->EdLmm, 5, 210}};
    for (const auto &s : spins) {
        // A position beyond the range is clamped, not refused: for X, 220 + 50 gives 220. A
        // further step up then stays at 220.
        s.upDown->SetPosition(s.max + 50);
        EXPECT_EQ(s.edit->text(), QString::number(s.max));
        s.upDown->Step(1);
        EXPECT_EQ(s.edit->text(), QString::number(s.max));
        // The lower limit differs between the fields: -7 becomes 0 for X and Y but 5 for the
        // length.
        s.upDown->SetPosition(-7);
        EXPECT_EQ(s.edit->text(), QString::number(s.min));
        s.upDown->Step(-1);
        EXPECT_EQ(s.edit->text(), QString::number(s.min));
        // The control last stood at its minimum. If it stepped from its own remembered position, X
        // would give 1 here instead of 101.
        s.edit->setText(QStringLiteral("100"));   // a step starts from what the field shows
        s.upDown->Step(1);
        EXPECT_EQ(s.edit->text(), QStringLiteral("101"));
        // The Down key in the field works as a step of -1, from 101 back to 100.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(s.edit, &down);
        EXPECT_EQ(s.edit->text(), QStringLiteral("100"));
    }
}

TEST_F(EditorTest, VariablesAreInsertedAtTheCaretOrAppended)
{
    openAndSelect(ElDSp0);
    // The caret must end behind the inserted text: in the first case 1 + 6 characters of "[Name]"
    // = 7. A caret at 0 counts as not placed, so the second case appends and ends at 2 + 6 = 8.
    const struct
    {
        const char *text;
        int selectionStart, selectionLength;   // length 0: caret only
        const char *expected;
        int caret;
    } cases[] = {
        {"AB", 1, 0, "A[Name]B", 7},
        {"AB", 0, 0, "AB[Name]", 8},
        {"ABCD", 1, 2, "A[Name]BCD", 7},   // the selection is not replaced
        {"", 0, 0, "[Name]", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ui->EdContents->setText(QString::fromUtf8(c.text));
        // setSelection(1, 2) leaves the caret at 3, yet the expected text has the variable at 1.
        // The insertion must therefore use the start of the selection, not the caret.
        if (c.selectionLength > 0)
            ui->EdContents->setSelection(c.selectionStart, c.selectionLength);
        else
            ui->EdContents->setCursorPosition(c.selectionStart);
        // The ampersand is the shortcut mark of a menu caption and must be removed before the name
        // goes between the brackets.
        form->InsertVariable(QStringLiteral("Na&me"));
        EXPECT_EQ(ui->EdContents->text(), QString::fromUtf8(c.expected));
        EXPECT_EQ(ui->EdContents->cursorPosition(), c.caret);
    }

    // The menu: title, the fifteen variables, the verification code and the results page's
    // address, the picture entry; each variable inserts itself.
    QStringList captions;
    // Separators have no text, so a dash stands in for them and their place in the order is
    // checked too.
    for (QAction *a : ui->PMVars->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions,
              QStringList({"Variable einfügen ...",
                           "-",
                           "Wettkampf",
                           "Lauf",
                           "WbTitel",
                           "Strecke",
                           "Ort",
                           "Datum",
                           "TagDD",
                           "JahrYY",
                           "Name",
                           "Vorname",
                           "Verein",
                           "Leistung",
                           "Platz",
                           "AK",
                           "AKPlatz",
                           "Prüfcode",
                           "Ergebnisseite",
                           "-",
                           "Hintergrundbild (75dpi)"}));
    // The first entry is only a heading; being disabled, it can't be chosen and insert itself as a
    // variable.
    EXPECT_FALSE(ui->PMVars->actions().first()->isEnabled());
    ui->EdContents->setText(QStringLiteral("Am "));
    ui->EdContents->setCursorPosition(3);
    // These indices count the title and the separators: title 0, separator 1, "Wettkampf" 2, and
    // so on to "Datum" 7. Adding or moving an entry shifts every number used this way in the
    // tests.
    ui->PMVars->actions().at(7)->trigger();   // "Datum"
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("Am [Datum]"));
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElDSp0).contents, QStringLiteral("Am [Datum]"));
    // Two insertions in a row land in the order they were triggered, because each leaves the caret
    // behind its own text. The write-back before them hasn't moved the caret either.
    ui->PMVars->actions().at(18)->trigger();   // "Ergebnisseite"
    ui->PMVars->actions().at(17)->trigger();   // "Prüfcode"
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("Am [Datum][Ergebnisseite][Prüfcode]"));
}

TEST_F(EditorTest, FontDialogStartsFromTheCardAndItsChoiceIsWrittenBack)
{
    openAndSelect(ElDSp1);   // Arial 22, ".K.Z", black
    // A size that isn't a number makes the dialog's fallback size visible.
    ui->LbFontHeight->setText(QStringLiteral("gross"));
    FontChoice seen;
    // The hook takes the place of the modal dialog: it receives the choice read from the card, may
    // change it, and returns true for confirmed. The incoming values are copied first, because the
    // assignments that follow overwrite them.
    form->RunFontDialog = [&](FontChoice &choice) {
        seen = choice;
        choice.name = QStringLiteral("Courier New");
        choice.size = 20;
        choice.colour = QColor(1, 2, 3);
        choice.bold = true;
        choice.italic = false;
        choice.underline = true;
        // The card has no box for strike-out, so this flag must not disturb the four style places.
        choice.strikeOut = true;
        return true;
    };
    form->SBFontDialogClick();
    EXPECT_EQ(seen.name, QStringLiteral("Arial"));
    EXPECT_EQ(seen.size, 14);   // the size was no number
    EXPECT_EQ(seen.colour, QColor(0, 0, 0));
    EXPECT_FALSE(seen.bold);
    EXPECT_TRUE(seen.italic);
    EXPECT_FALSE(seen.underline);

    EXPECT_EQ(ui->LbFontName->text(), QStringLiteral("Courier New"));
    EXPECT_EQ(ui->LbFontHeight->text(), QStringLiteral("20"));
    // With red 1, green 2 and blue 3 this is 1 + 512 + 196608 = 197121, the value the row must
    // hold after the write-back.
    EXPECT_EQ(ui->PnColor->text(), QString::number(1 + 2 * 256 + 3 * 65536));
    EXPECT_TRUE(ui->CBFett->isChecked());
    EXPECT_FALSE(ui->CBKursiv->isChecked());
    EXPECT_TRUE(ui->CBUnderline->isChecked());
    EXPECT_TRUE(ui->CBZentriert->isChecked());   // untouched
    waitFor(*ui->RefreshList);
    const TemplateElement e = row(ElDSp1);
    EXPECT_EQ(e.fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(e.fontSize, QStringLiteral("20"));
    // ".K.Z" becomes "F.UZ": the dialog set the first three places, and Z stays because the dialog
    // has no setting for centring.
    EXPECT_EQ(e.fkuz, QStringLiteral("F.UZ"));
    EXPECT_EQ(e.colour, QStringLiteral("197121"));

    // A click on the swatch opens it too; cancelling changes nothing.
    int calls = 0;
    // Returning false means cancelled. The hook leaves the choice alone, and the card must neither
    // change nor start a write-back.
    form->RunFontDialog = [&](FontChoice &) {
        ++calls;
        return false;
    };
    // The font's name opens the dialog just as the swatch does, hence two calls.
    pressLeftButton(ui->PnColor, QPoint(2, 2));
    pressLeftButton(ui->LbFontName, QPoint(2, 2));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ui->RefreshList->isActive());
    EXPECT_EQ(ui->LbFontName->text(), QStringLiteral("Courier New"));
}

TEST(FontColorDialog, KeepsTheStoredFaceNameAndReturnsStyleAndColour)
{
    FontColorDialog dialog;
    FontChoice start;
    start.name = QStringLiteral("Arial");
    start.size = 28;
    start.colour = QColor(88, 157, 103);
    start.italic = true;
    dialog.setChoice(start);
    // Reading back without touching anything must return what was put in. If the dialog returned
    // the face that the system really uses, opening and confirming it would rename the font in the
    // template.
    FontChoice back = dialog.choice();
    EXPECT_EQ(back.name, QStringLiteral("Arial"));   // even where Arial is a substitute face
    EXPECT_EQ(back.size, 28);
    EXPECT_EQ(back.colour, start.colour);
    EXPECT_TRUE(back.italic);
    EXPECT_FALSE(back.bold);

    dialog.CBStrikeOut->setChecked(true);
    dialog.CBBold->setChecked(true);
    // Sets the text of the box instead of picking a list entry, so the name comes back even where
    // that font isn't installed.
    dialog.CBFace->setEditText(QStringLiteral("Courier New"));
    dialog.EdSize->setValue(12);
    back = dialog.choice();
    EXPECT_TRUE(back.strikeOut);
    EXPECT_TRUE(back.bold);
    EXPECT_TRUE(back.italic);
    EXPECT_EQ(back.name, QStringLiteral("Courier New"));
    EXPECT_EQ(back.size, 12);

    // The two conversions must undo each other, or a colour would drift each time it passed
    // through the dialog and back into the template.
    EXPECT_EQ(WindowsFromColor(QColor(88, 157, 103)), 6790488);
    EXPECT_EQ(ColorFromWindows(6790488), QColor(88, 157, 103));

    // Run modally: confirmed and cancelled.
    for (const bool confirm : {true, false}) {
        FontChoice choice = start;
        // Execute blocks in the dialog's own event loop, so the answer has to be queued
        // beforehand. The zero timer fires once that loop runs, when the dialog is the active
        // modal widget.
        QTimer::singleShot(0, [confirm] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            confirm ? d->accept() : d->reject();
        });
        EXPECT_EQ(FontColorDialog::Execute(nullptr, choice), confirm);
        // Nothing was changed in the dialog, so confirming returns the starting name and
        // cancelling leaves the caller's choice alone.
        EXPECT_EQ(choice.name, QStringLiteral("Arial"));
    }
}

TEST_F(EditorTest, PictureDialogOnlyForTheBackgroundRowStoresTheBareName)
{
    // The picture lies in a different folder from the template, so a path stored by mistake would
    // differ visibly from the bare name.
    QTemporaryDir other;
    const QString picture = other.filePath(QStringLiteral("Neu.jpg"));
    QImage(10, 10, QImage::Format_RGB32).save(picture, "JPG");

    int opened = 0;
    QString startFolder;
    // Queues the answer for the next dialog, so it must be called before the click that opens it.
    // `confirm` is captured by value because the parameter is gone by the time the timer fires;
    // the other captures live as long as the test.
    auto answer = [&](bool confirm) {
        QTimer::singleShot(0, [&, confirm] {
            ++opened;
            startFolder = ui->OpenBGFile->directory().absolutePath();
            EXPECT_EQ(ui->OpenBGFile->windowTitle(), QStringLiteral("Hintergrund- Bild (75dpi) öffnen"));
            if (confirm) {
                // Typed into the name field, as a user would (selectFile leaves a focused field alone).
                ui->OpenBGFile->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(picture);
                // QFileDialog declares accept() protected, while it is public in QDialog. The call
                // is virtual, so the file dialog's own version still runs and evaluates the typed
                // name.
                static_cast<QDialog *>(ui->OpenBGFile)->accept();
            } else {
                ui->OpenBGFile->reject();
            }
        });
    };

    openAndSelect(ElDSp0);
    EXPECT_FALSE(ui->PmBGFile->isEnabled());
    pressLeftButton(ui->LbElement, QPoint(2, 2));
    // The handler is called directly, past the disabled menu entry, so it has to check the
    // selected row itself. No answer is queued here.
    form->PmBGFileClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);

    ui->LVElements->selectRow(ElBGFile);
    EXPECT_TRUE(ui->PmBGFile->isEnabled());
    answer(false);
    // On the background row either caption opens the dialog: this one is cancelled, the element's
    // name below is confirmed.
    pressLeftButton(ui->LbInhalt, QPoint(2, 2));
    EXPECT_EQ(opened, 1);
    // The dialog starts in the template's folder, not in the working directory.
    EXPECT_EQ(startFolder, QFileInfo(file).absolutePath());
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("UrkundeGruen.jpg"));

    answer(true);
    pressLeftButton(ui->LbElement, QPoint(2, 2));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("Neu.jpg"));
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElBGFile).contents, QStringLiteral("Neu.jpg"));
}

TEST_F(EditorTest, OkSavesEveryRowWithTheTemplateStatements)
{
    // Prepares the awkward cases for saving: an element without a row, one with two rows, a
    // background that also has a Textfields row, and a Template table with two rows.
    runSqlite(
        file,
        QStringLiteral("DELETE FROM Textfields WHERE Element = 'DSp3';"
                       "INSERT INTO Textfields VALUES ('DSp0','Y','alt','7','8','9','Arial','11','N','N','N','N','0');"
                       "INSERT INTO Textfields VALUES ('BGFile','Y','alt.jpg','','','','','','N','N','N','N','');"
                       "INSERT INTO Template VALUES ('zweite.jpg');"));
    openAndSelect(ElDSp1);
    ui->EdContents->clear();   // stored as NULL
    waitFor(*ui->RefreshList);
    ui->LVElements->selectRow(ElDSp2);
    // Double quotes, a backslash and an apostrophe test how text gets into the statement. The
    // apostrophe and the backslash must survive; double quotes are stored as single ones.
    ui->EdContents->setText(QStringLiteral("Sie sagte \"Hallo\" \\ o'k"));
    ui->EdX0mm->setText(QStringLiteral("-5"));
    // Visibility is set by the check mark in the list's first column, not on the card, so it needs
    // no write-back.
    ui->LVElements->item(ElDSp2, 0)->setCheckState(Qt::Unchecked);
    waitFor(*ui->RefreshList);
    ui->LVElements->selectRow(ElBGFile);
    ui->EdContents->setText(QStringLiteral("Rot.jpg"));
    // The caret stands at the end after setText, so this gives "Rot.jpg!".
    typeText(ui->EdContents, QStringLiteral("!"));
    // OK has to bring the pending card change into the row before it saves; otherwise the file
    // would keep the old background name.
    form->BBOkClick();   // at once, before the write-back timer fired
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages.count(), 0);

    EXPECT_EQ(element(QStringLiteral("DSp1")).at(0).at(1), QStringLiteral("<NULL>"));
    const QStringList dsp2 = element(QStringLiteral("DSp2")).at(0);
    EXPECT_EQ(
        dsp2,
        QStringList({"N", "Sie sagte 'Hallo' \\ o'k", "-5", "200", "210", "Arial", "32", "Y", "N", "N", "N", "0"}));
    // Saving only updates existing rows. An element the file lacks isn't added, although the list
    // shows one for it.
    EXPECT_TRUE(element(QStringLiteral("DSp3")).empty());
    // Both rows of a repeated element receive the values the editor showed (the later one).
    const auto dsp0 = element(QStringLiteral("DSp0"));
    ASSERT_EQ(dsp0.size(), 2u);
    // The update finds its rows by the element's name, so it reaches both, and the first row's
    // original text is lost.
    EXPECT_EQ(dsp0[0], dsp0[1]);
    EXPECT_EQ(dsp0[0].at(1), QStringLiteral("alt"));
    EXPECT_EQ(element(QStringLiteral("BGFile")).at(0).at(1), QStringLiteral("Rot.jpg!"));
    // The background is stored in every row of Template as well as in its Textfields row.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT BackgroundFile FROM Template")),
              (std::vector<QStringList> {{"Rot.jpg!"}, {"Rot.jpg!"}}));
    EXPECT_EQ(element(QStringLiteral("DTUrkunde")).at(0),
              QStringList({"Y", "Urkunde", "0", "60", "210", "Arial", "96", "Y", "Y", "N", "Y", "6790488"}));

    // The next opening shows what was saved.
    ui->LVElements->item(ElDSp2, 1)->setText(QStringLiteral("anders"));
    // The list was altered just before, so the expected text can only come from the file. It also
    // shows that the replaced quotes stay replaced.
    form->OpenEditor();
    EXPECT_EQ(row(ElDSp2).contents, QStringLiteral("Sie sagte 'Hallo' \\ o'k"));
    EXPECT_FALSE(row(ElDSp2).visible);
    EXPECT_TRUE(row(ElDSp1).contents.isEmpty());
}

// Looking at an element moves nothing: selecting rows and pressing OK without a change leaves
// the file as it was, byte for byte, also for positions the spin controls cannot show.
TEST_F(EditorTest, SelectingRowsAndOkWithoutAChangeLeavesTheFileUnchanged)
{
    // The second set holds values outside what the card shows: a fraction, text, numbers beyond
    // the spin ranges and a colour in hexadecimal notation.
    const struct
    {
        const char *name, *sql;
    } files[] = {
        {"catalogue defaults (X 0)", ""},
        {"values the card cannot show",
         "UPDATE Textfields SET PosX='12.5', PosY='x', Width='0', Farbe='0x10', FontSize='abc' WHERE Element='DSp0';"
         "UPDATE Textfields SET PosX='-5', PosY='999', Width='300' WHERE Element='DSp1';"},
    };
    for (const auto &f : files) {
        // An empty statement text means that the file is used as the fixture made it. The second
        // pass works on the same file, which the first must have left unchanged.
        if (*f.sql)
            runSqlite(file, QString::fromLatin1(f.sql));
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray before = in.readAll();
        // The file is closed so that this handle isn't open while the editor works with the
        // database.
        in.close();

        form->OpenEditor();
        ASSERT_TRUE(form->isVisible()) << f.name;
        for (int r = 0; r < ElementCount; ++r) {
            ui->LVElements->selectRow(r);
            // Each row gets the time for a write-back before the next is selected, so an unwanted
            // one would really happen.
            waitFor(*ui->RefreshList);
        }
        form->BBOkClick();
        EXPECT_FALSE(form->isVisible()) << f.name;
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // Comparing bytes is stricter than comparing values: with SQLite's default journal, even
        // an UPDATE to the same values raises the change counter in the file header. Saving
        // therefore has to skip writing when nothing changed. EXPECT_TRUE keeps a failure from
        // printing the whole database.
        EXPECT_TRUE(in.readAll() == before) << f.name;
    }
}

TEST_F(EditorTest, EngineErrorStopsTheSaveAtThatRowAndKeepsTheWindowOpen)
{
    // The trigger rejects updates of DSp2 only, so the save fails midway with a text the test can
    // recognise in the message.
    runSqlite(file,
              QStringLiteral("CREATE TRIGGER sperre BEFORE UPDATE ON Textfields WHEN OLD.Element = 'DSp2' "
                             "BEGIN SELECT RAISE(ABORT, 'Element gesperrt'); END;"));
    form->OpenEditor();
    // Every row is changed, so each has something to save and the place where saving stopped can
    // be read from the file.
    for (int r = 0; r < ElementCount; ++r)
        ui->LVElements->item(r, 1)->setText(QStringLiteral("neu %1").arg(r));
    form->BBOkClick();

    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("Element gesperrt")))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(form->isVisible());
    // Rows are saved in list order, and what was written before the error stays. RAISE(ABORT)
    // takes back only the failing statement, not the updates that were finished before it.
    for (const char *saved : {"DTUrkunde", "DTEvent", "DTSubEvent", "DSp0", "DSp1"})
        EXPECT_TRUE(element(QLatin1String(saved)).at(0).at(1).startsWith(QStringLiteral("neu"))) << saved;
    for (const char *kept : {"DSp2", "DSp3", "DTFooterR"})
        EXPECT_FALSE(element(QLatin1String(kept)).at(0).at(1).startsWith(QStringLiteral("neu"))) << kept;
    // The background name in Template isn't reached either, since saving ends at the first error.
    EXPECT_EQ(querySqlite(file, QStringLiteral("SELECT BackgroundFile FROM Template")).at(0).at(0),
              QStringLiteral("UrkundeGruen.jpg"));
}

TEST_F(EditorTest, EditsReachTheirRowAndTheFileTheyWereLoadedFrom)
{
    openAndSelect(ElDSp0);
    // Typed just before another row is picked: the edit stays with its row.
    ui->EdContents->setText(QStringLiteral("[Name], [Vorname]"));
    // There is no wait here: picking another row must write the pending edit back at once, while
    // the old row is still known. Otherwise the timer would fire later and put the text into the
    // newly selected row.
    ui->LVElements->selectRow(ElDSp1);
    EXPECT_EQ(row(ElDSp0).contents, QStringLiteral("[Name], [Vorname]"));
    EXPECT_EQ(row(ElDSp1).contents, QStringLiteral("[Verein]"));

    // The template connection pointed at another file meanwhile (a print run, a job).
    QTemporaryDir otherDir;
    const QString other = makeTemplateFile(otherDir.path());
    // Both the shared connection and the configured path now lead elsewhere. Saving must use the
    // file remembered from loading, or the edits would overwrite a different template.
    core.ABSDB.SetDatabaseFileName(other);
    path = other;
    form->BBOkClick();
    EXPECT_EQ(element(QStringLiteral("DSp0")).at(0).at(1), QStringLiteral("[Name], [Vorname]"));
    EXPECT_EQ(querySqlite(other, QStringLiteral("SELECT Inhalt FROM Textfields WHERE Element='DSp0'")).at(0).at(0),
              QStringLiteral("[Vorname] [Name]"));
}

TEST_F(EditorTest, AbbrechenClosesWithoutSavingAndDropsAPendingChange)
{
    openAndSelect(ElDSp0);
    // An edit made in the list itself, next to one that so far exists only on the card; cancelling
    // treats the two differently.
    ui->LVElements->item(ElDSp1, 1)->setText(QStringLiteral("ungespeichert"));
    ui->EdContents->setText(QStringLiteral("verworfen"));
    form->BBAbortClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(ui->RefreshList->isActive());
    waitFor(*ui->RefreshList);
    // The card's change never reached the list, because cancelling stopped the timer instead of
    // writing back first.
    EXPECT_EQ(row(ElDSp0).contents, QStringLiteral("[Vorname] [Name]"));
    EXPECT_EQ(row(ElDSp1).contents, QStringLiteral("ungespeichert"));   // kept until the next opening
    EXPECT_EQ(element(QStringLiteral("DSp1")).at(0).at(1), QStringLiteral("[Verein]"));
    form->OpenEditor();
    EXPECT_EQ(row(ElDSp1).contents, QStringLiteral("[Verein]"));
}

// ---------------------------------------------------------------------------------------------
// Keyboard and mouse through the window system, as a user drives the window.

extern Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                           const QString &text, bool autorep, ushort count);
// Both functions are exported by QtGui for tests but declared in no public header, so they are
// declared here and must match the Qt in use. Events sent this way take the same path as real
// input, including focus, Tab handling, shortcuts and disabled widgets.
extern Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                             Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                             Qt::KeyboardModifiers modifiers, int timestamp);

namespace {

// The test files' results row, not the program's.
using lbtest::ResultRow;

// The key goes to the window, and Qt passes it on to the widget with the focus, so callers set
// that first. The window must have been shown, because there is no window handle before that.
void pressKey(QWidget *window, int key, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWindow *handle = window->window()->windowHandle();
    qt_handleKeyEvent(handle, QEvent::KeyPress, key, mods, text, false, 1);
    qt_handleKeyEvent(handle, QEvent::KeyRelease, key, mods, text, false, 1);
    QCoreApplication::processEvents();
}

// The position is converted to the top-level window, and Qt finds the widget under it, so a
// covered or disabled target behaves as it would for a user.
void mouseClick(QWidget *target, QPoint at = QPoint(4, 4))
{
    QWidget *top = target->window();
    const QPointF local = target->mapTo(top, at);
    const QPointF global = target->mapToGlobal(at);
    // Time stamps grow across all calls: the first press is at 2000, its release at 3000, the next
    // press at 4000. The wide gaps keep two clicks from being taken for a double click.
    static int stamp = 1000;
    qt_handleMouseEvent(top->windowHandle(), local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, stamp += 1000);
    // The first button argument is the state after the event: the left button is held after the
    // press, and none after the release. The second names the button that changed.
    qt_handleMouseEvent(top->windowHandle(), local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, stamp += 1000);
    QCoreApplication::processEvents();
}

}   // namespace

TEST_F(EditorTest, VariablesButtonKeepsTheSelectionOfTheContents)
{
    openAndSelect(ElDSp0);
    // Focus changes take effect only in the active window, so it is activated before setFocus.
    QApplication::setActiveWindow(form.get());
    ui->EdContents->setFocus();
    ui->EdContents->setText(QStringLiteral("ABCD"));
    ui->EdContents->setSelection(1, 2);
    mouseClick(ui->SBVars);
    // The button must not take the focus when clicked, so typing can go on in the contents field
    // right after the menu closes.
    EXPECT_EQ(QApplication::focusWidget(), ui->EdContents);
    ASSERT_TRUE(ui->PMVars->isVisible());
    ui->PMVars->actions().at(10)->trigger();   // "Name"
    // An open menu would catch the input that follows, so it is closed explicitly after the entry
    // was triggered from code.
    ui->PMVars->hide();
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("A[Name]BCD"));
    EXPECT_EQ(ui->EdContents->cursorPosition(), 7);
    EXPECT_EQ(QApplication::focusWidget(), ui->EdContents);
}

TEST_F(EditorTest, KeyboardTicksRowsAndTabLeadsThroughListCardAndButtons)
{
    openAndSelect(ElDSp0);
    QApplication::setActiveWindow(form.get());
    ui->LVElements->setFocus();
    // Space ticks the row whichever of its cells is current.
    ui->LVElements->setCurrentCell(ElDSp0, 3);
    // Stopped first, so that the timer can be running at the check below only because the key
    // started it.
    ui->Sketch->RefreshTimer.stop();
    // Long enough that a loaded machine cannot let the refresh run before the check below.
    ui->Sketch->RefreshTimer.setInterval(60000);
    pressKey(form.get(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(row(ElDSp0).visible);
    EXPECT_TRUE(ui->Sketch->RefreshTimer.isActive());
    // The second press ticks the row again; neither press may change the selection.
    pressKey(form.get(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(row(ElDSp0).visible);
    EXPECT_EQ(form->SelectedRow(), ElDSp0);

    QStringList chain;
    // There are 21 stops, and the 22nd entry is the list again, which shows that the chain closes.
    // By default a table uses Tab to walk through its cells, so the list has to give the key up.
    for (int i = 0; i < 22; ++i) {
        chain << QApplication::focusWidget()->objectName();
        pressKey(form.get(), Qt::Key_Tab);
    }
    // After the card, the QR code's card; after the buttons, the preview's switch and its athlete
    // (the disabled button is left out).
    EXPECT_EQ(chain, QStringList({"LVElements",    "EdContents",       "SBVars",  "EdX0mm",      "EdY0mm",
                                  "EdLmm",         "SBFontDialog",     "CBFett",  "CBKursiv",    "CBUnderline",
                                  "CBZentriert",   "RBEmptyWholeText", "CBQr",    "EdQrContent", "EdQrX",
                                  "EdQrY",         "EdQrSize",         "BBAbort", "BBOk",        "RBSkizze",
                                  "CBPreviewWith", "LVElements"}));
}

TEST_F(EditorTest, EnterSavesAndEscapeClosesUnlessAButtonHasTheFocus)
{
    const struct
    {
        const char *what;
        int key;
        // The widget is looked up through a function because it is needed only when its case runs,
        // after the editor has been opened.
        std::function<QWidget *(TemplateEditor &)> focus;
        // Tells whether the file must hold the new text afterwards. Enter on the focused
        // "Abbrechen" triggers that button, not the save.
        bool saved;
    } cases[] = {
        {"Enter in the contents", Qt::Key_Return, [](TemplateEditor &f) { return lbtest::EditorWidgets(f).EdContents; },
         true},
        {"Enter in the list", Qt::Key_Enter, [](TemplateEditor &f) { return lbtest::EditorWidgets(f).LVElements; },
         true},
        {"Enter on OK", Qt::Key_Return, [](TemplateEditor &f) { return lbtest::EditorWidgets(f).BBOk; }, true},
        {"Enter on Abbrechen", Qt::Key_Return, [](TemplateEditor &f) { return lbtest::EditorWidgets(f).BBAbort; },
         false},
        {"Escape in the contents", Qt::Key_Escape,
         [](TemplateEditor &f) { return lbtest::EditorWidgets(f).EdContents; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the row for each case, as an earlier one may have saved "neu" to the same file.
        runSqlite(file, QStringLiteral("UPDATE Textfields SET Inhalt='alt' WHERE Element='DSp0';"));
        openAndSelect(ElDSp0);
        QApplication::setActiveWindow(form.get());
        c.focus(*form)->setFocus();
        ui->EdContents->setText(QStringLiteral("neu"));   // still waiting for its write-back
        // The key carries the text a keyboard would send with it, so handlers that look at the
        // character see it too.
        pressKey(form.get(), c.key, c.key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r"));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(element(QStringLiteral("DSp0")).at(0).at(1), c.saved ? QStringLiteral("neu") : QStringLiteral("alt"));
    }
    // Enter on the focused "Variablen" opens its menu instead of saving.
    openAndSelect(ElDSp0);
    QApplication::setActiveWindow(form.get());
    ui->SBVars->setFocus();
    // A focused button gets Enter before the window's default action, so the window must stay open
    // here.
    pressKey(form.get(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ui->PMVars->isVisible());
    ui->PMVars->hide();
}

TEST_F(EditorTest, ReopeningRefillsTheCardOfTheSelectedRow)
{
    openAndSelect(ElDSp0);
    ui->EdContents->setText(QStringLiteral("verworfen"));
    form->BBAbortClick();
    form->OpenEditor();
    // The row stays selected while the window is closed, so selecting it again would raise no
    // change. Opening itself has to refill the card, or the rejected text would still stand there.
    EXPECT_EQ(form->SelectedRow(), ElDSp0);
    EXPECT_EQ(ui->EdContents->text(), QStringLiteral("[Vorname] [Name]"));
    // Changing only Y shows that the write-back doesn't carry a leftover of the cancelled edit
    // into the contents.
    ui->EdY0mm->setText(QStringLiteral("150"));
    waitFor(*ui->RefreshList);
    EXPECT_EQ(row(ElDSp0).contents, QStringLiteral("[Vorname] [Name]"));
    EXPECT_EQ(row(ElDSp0).y, QStringLiteral("150"));
}

// ---------------------------------------------------------------------------------------------
// The editor beside a print run that points the template connection at another file.

namespace {

// The test files' results row, not the program's.
using lbtest::ResultRow;

// Runs a hook while the engine reports its status (between pages) and keeps the preview.
class HookDevices : public ReportOutputDevices
{
public:
    std::function<void()> betweenPages;
    std::vector<ReportDocument> previews;
    // Stores a copy, because the document is only lent for the duration of the call and the test
    // looks at it after the run.
    void Preview(const ReportDocument &document, ReportSystem &) override { previews.push_back(document); }
    // Nothing goes to a printer during the test.
    int Print(const ReportDocument &, ReportSystem &) override { return 0; }
    void Status(const QString &text, ReportSystem &) override
    {
        if (!text.isEmpty() && betweenPages) {
            // The hook is moved out and the member cleared before the call, so it runs once and a
            // status reported while it runs can't start it again. A moved-from function has no
            // defined content, hence the explicit nullptr. An empty status text doesn't start it.
            auto hook = std::move(betweenPages);
            betweenPages = nullptr;
            hook();
        }
    }
};

}   // namespace

TEST_F(EditorTest, SavingDuringAPrintRunOnAnotherTemplateWritesOnlyTheEditorsFile)
{
    QTemporaryDir otherDir;
    lbtest::FakeOutputHost host;
    host.templatePath = makeTemplateFile(otherDir.path());
    // Marks the run's template so that each text on the certificates shows which file it came
    // from.
    runSqlite(host.templatePath, QStringLiteral("UPDATE Textfields SET Inhalt='Aus B' WHERE Element='DSp0';"));
    lbtest::ResultRow athlete;
    athlete.vorname = QStringLiteral("Anna");
    athlete.name = QStringLiteral("Berg");
    athlete.lauf = QStringLiteral("10 km");
    athlete.platz = QStringLiteral("1");
    athlete.datum = QStringLiteral("18.10.2026");
    lbtest::ResultRow second = athlete;
    second.platz = QStringLiteral("2");
    // Three results give three pages, so pages are still to come after the hook has run.
    host.resultsPath = makeResultsFile(otherDir.path(), {athlete, second, athlete});
    HookDevices devices;
    core.Reports.SetOutputDevices(&devices);
    CommandGate gate;
    OutputCommands commands(core, host, gate);

    openAndSelect(ElDSp0);
    ui->EdContents->setText(QStringLiteral("Neu in A"));
    // Saves from within the run, while the shared connection points at the run's template. The
    // first check confirms that this situation really exists; without it the test could pass for
    // the wrong reason.
    devices.betweenPages = [&] {
        EXPECT_EQ(core.ABSDB.DatabaseFileName(), host.templatePath);
        form->BBOkClick();
    };
    // The run is finished when this returns, so the checks can follow directly, and the edit typed
    // above is still pending when the hook presses OK.
    commands.RunCommandOrDefer(OutputKind::Print);

    EXPECT_EQ(messages.count(), 0) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(element(QStringLiteral("DSp0")).at(0).at(1), QStringLiteral("Neu in A"));
    EXPECT_EQ(querySqlite(host.templatePath, QStringLiteral("SELECT Inhalt FROM Textfields WHERE Element='DSp0'")),
              (std::vector<QStringList> {{"Aus B"}}));
    // Every certificate of the run still comes from its own template.
    ASSERT_EQ(devices.previews.size(), 1u);
    ASSERT_EQ(devices.previews[0].pages.size(), 3u);
    for (const RecordedPage &page : devices.previews[0].pages) {
        // The page's texts and its layout items share their index, so the field is found by its
        // parameter name and the text is read at the same position.
        for (size_t i = 0; i < page.layout->items.size(); ++i) {
            if (page.layout->items[i].parameter == QLatin1String("DSp0")) {
                EXPECT_EQ(page.texts.at(int(i)), QStringLiteral("Aus B"));
            }
        }
    }
    EXPECT_FALSE(commands.Running());
}

TEST_F(EditorTest, DisabledCardOpensNoFontDialog)
{
    form->OpenEditor();
    QApplication::setActiveWindow(form.get());
    int calls = 0;
    // Returning true would let a choice through to the card, so a wrongly opened dialog counts as
    // confirmed, not cancelled.
    form->RunFontDialog = [&](FontChoice &) {
        ++calls;
        return true;
    };
    // No row is selected, so the card is disabled. The clicks go through the window, where Qt
    // keeps mouse input from disabled widgets, as it does for a user.
    for (QWidget *w : std::initializer_list<QWidget *> {ui->LbFontName, ui->LbFontHeight, ui->PnColor})
        mouseClick(w);
    EXPECT_EQ(calls, 0);
    ui->LVElements->selectRow(ElDSp0);
    // The same click works once a row is selected, which shows that the zero above wasn't caused
    // by clicks that missed.
    mouseClick(ui->PnColor);
    EXPECT_EQ(calls, 1);
}
