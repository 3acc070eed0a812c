// The template editor's real page ("Seite"): drawn by the renderer from the unsaved values
// for the athlete chosen under "Vorschau mit:", scaled to the window, the selected element
// marked and clicks selecting rows; and the warnings of the overflow check in the list.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/CfgUrkunde.h"
#include "ui/CfgUrkundePage.h"
#include "ui/CfgUrkundePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lbtest;

namespace {

// The test files' results row, not the program's.
using lbtest::ResultRow;

constexpr int ColHint = 9;

void waitFor(const QTimer &timer)
{
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.isActive() && clock.elapsed() < 3000);
}

// An athlete of the 10 km in M35, placed alike overall and in the age class.
ResultRow athlete(const char *id, const char *vorname, const char *name, const char *verein, const char *platz)
{
    ResultRow r = herbstlaufRow("R1", id, vorname, name, "10 km", "M35", platz);
    r.verein = QString::fromUtf8(verein);
    r.akPlatz = r.platz;
    return r;
}

class PageViewTest : public EditorFixture
{
protected:
    void open(const std::vector<ResultRow> &rows)
    {
        makeEditor();
        results = makeResultsFile(dir.path(), rows);
        form->ResultsPath = [this] { return results; };
        form->OpenEditor();
        ASSERT_TRUE(form->isVisible());
        settle();
    }
    // The card's write-back and the refresh that follows it.
    void settle()
    {
        waitFor(form->RefreshList);
        waitFor(form->Panel1->TRefreshPreview);
    }
    QString hint(int row) const { return form->LVElements->item(row, ColHint)->text(); }
    int athleteIndex(const QString &id) const
    {
        for (int a = 0; a < form->Athletes().Count(); ++a)
            if (form->Athletes().Value(a, QStringLiteral("AthleteID")) == id)
                return a;
        return -1;
    }

    QString results;
};

}   // namespace

TEST_F(PageViewTest, SwitchShowsThePageOrTheSketchAndThePageGrowsWithTheWindow)
{
    open({athlete("A1", "Jonas", "Brandt", "LG", "1")});
    EXPECT_TRUE(form->RBSkizze->isChecked());
    EXPECT_TRUE(form->Panel1->isVisible());
    EXPECT_FALSE(form->PagePanel->isVisible());
    EXPECT_TRUE(form->LbNote->isVisible());

    form->RBSeite->click();
    EXPECT_TRUE(form->PageViewShown());
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_TRUE(form->PagePanel->isVisible());
    EXPECT_FALSE(form->LbNote->isVisible());   // the note speaks of the sketch
    QApplication::processEvents();
    const QRectF small = form->PagePanel->SheetRect();
    EXPECT_NEAR(small.width() / small.height(), 210.0 / 297.0, 0.01);
    form->resize(1200, 900);
    QApplication::processEvents();
    const QRectF large = form->PagePanel->SheetRect();
    EXPECT_GT(large.height(), small.height() * 1.5);
    EXPECT_LE(large.bottom(), form->PagePanel->height());

    form->RBSkizze->click();
    EXPECT_TRUE(form->Panel1->isVisible());
    EXPECT_FALSE(form->PagePanel->isVisible());
    EXPECT_EQ(form->Panel1->size(), QSize(210, 297));
}

// What the page view shows from values not yet saved is what the print run prints once they are.
TEST_F(PageViewTest, ThePageIsDrawnFromTheUnsavedValuesAsThePrintRunWillPrintIt)
{
    open({athlete("A1", "Jonas", "Brandt", "LG Lindenhain", "1"), athlete("A2", "Selin", "Özdemir", "TSV", "2")});
    form->RBSeite->click();
    form->LVElements->selectRow(ElDSp0);
    form->EdContents->setText(QStringLiteral("Gewinner: [Vorname] [Name]"));
    form->EdX0mm->setText(QStringLiteral("20"));
    form->EdLmm->setText(QStringLiteral("150"));
    form->CBZentriert->setChecked(false);
    settle();

    // Placeholders as written, then an athlete's values.
    const int item = form->PagePanel->SelectedItem();
    ASSERT_GE(item, 0);
    EXPECT_EQ(form->PagePanel->Page().texts.value(item), QStringLiteral("Gewinner: [Vorname] [Name]"));
    const int selin = athleteIndex(QStringLiteral("A2"));
    ASSERT_GE(selin, 0);
    form->SetPreviewAthlete(selin);
    EXPECT_EQ(form->PagePanel->Page().texts.value(item), QStringLiteral("Gewinner: Selin Özdemir"));
    const RecordedPage shown = form->PagePanel->Page();
    // The marked box is the element's box on the sheet: 6 mm + X from the left, L wide.
    const QRectF box = form->PagePanel->ItemBox(item);
    const QRectF sheet = form->PagePanel->SheetRect();
    EXPECT_NEAR((box.left() - sheet.left()) / sheet.width() * 210, 26, 0.1);
    EXPECT_NEAR(box.width() / sheet.width() * 210, 150, 0.1);

    form->BBOkClick();
    DataCore printCore;
    printCore.ProgramDir = programDir();
    KeepPreview devices;
    printCore.RvSys.SetOutputDevices(&devices);
    FakeOutputHost host;
    host.templatePath = file;
    host.resultsPath = results;
    TCommandGate gate;
    TOutputCommands commands {printCore, host, gate};
    commands.RunCommandOrDefer(TOutputCommands::TagPrint);
    const RecordedPage *printed = nullptr;
    for (const RecordedPage &page : devices.shown.pages)
        if (page.texts.contains(QStringLiteral("Gewinner: Selin Özdemir")))
            printed = &page;
    ASSERT_NE(printed, nullptr);
    EXPECT_EQ(printed->texts, shown.texts);
    ASSERT_EQ(printed->layout->items.size(), shown.layout->items.size());
    for (size_t i = 0; i < shown.layout->items.size(); ++i) {
        const RecordedItem &a = printed->layout->items[i], &b = shown.layout->items[i];
        EXPECT_EQ(a.kind, b.kind) << i;
        EXPECT_EQ(a.parameter, b.parameter) << i;
        EXPECT_NEAR(a.left, b.left, 1e-9) << i;
        EXPECT_NEAR(a.top, b.top, 1e-9) << i;
        EXPECT_NEAR(a.width, b.width, 1e-9) << i;
        EXPECT_NEAR(a.height, b.height, 1e-9) << i;
        EXPECT_EQ(a.fontName, b.fontName) << i;
        EXPECT_EQ(a.fontSize, b.fontSize) << i;
        EXPECT_EQ(a.fontColor, b.fontColor) << i;
        EXPECT_EQ(a.bold, b.bold) << i;
        EXPECT_EQ(a.italic, b.italic) << i;
        EXPECT_EQ(a.justify, b.justify) << i;
        EXPECT_EQ(bool(a.picture), bool(b.picture)) << i;
        if (a.picture && b.picture) {
            EXPECT_EQ(a.picture->size(), b.picture->size());
        }
    }
}

TEST_F(PageViewTest, ClicksOnThePageSelectRowsAndTheAthletesAreFoundByNameOrNumber)
{
    open({athlete("A7", "Jonas", "Brandt", "LG", "2"), athlete("B12", "Marie", "Lehmann", "TSV", "1")});
    form->RBSeite->click();
    form->resize(900, 700);
    QApplication::processEvents();
    settle();

    // A click on a text selects its row (its box is marked); elsewhere on the sheet, the
    // background's.
    for (const int row : {int(ElDSp2), int(ElDTFooterL), int(ElDTUrkunde), int(ElDMResults)}) {
        form->LVElements->selectRow(row);
        settle();
        const int selected = form->PagePanel->SelectedItem();
        ASSERT_GE(selected, 0) << row;
        form->LVElements->clearSelection();
        clickLeftButton(form->PagePanel, form->PagePanel->ItemBox(selected).topLeft() + QPointF(2, 2));
        EXPECT_EQ(form->SelectedRow(), row);
    }
    const QRectF sheet = form->PagePanel->SheetRect();
    clickLeftButton(form->PagePanel, sheet.topLeft() + QPointF(sheet.width() * 0.5, sheet.height() * 0.03));
    EXPECT_EQ(form->SelectedRow(), int(ElBGFile));

    // "Platzhalter" first, then the athletes in print order, searchable by name or number.
    QComboBox *combo = form->CBPreviewWith;
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Platzhalter"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Marie Lehmann (B12)"));   // place 1 first
    EXPECT_EQ(combo->itemText(2), QStringLiteral("Jonas Brandt (A7)"));
    QCompleter *completer = combo->completer();
    ASSERT_NE(completer, nullptr);
    for (const char *search : {"b12", "lehm"}) {
        completer->setCompletionPrefix(QString::fromLatin1(search));
        ASSERT_EQ(completer->completionCount(), 1) << search;
        EXPECT_EQ(completer->currentCompletion(), QStringLiteral("Marie Lehmann (B12)"));
    }
    combo->setCurrentIndex(1);
    EXPECT_EQ(form->PreviewAthlete(), 0);
    EXPECT_TRUE(form->PagePanel->Page().texts.contains(QStringLiteral("Marie Lehmann")));
}

TEST_F(PageViewTest, RowsWhoseTextsMustShrinkOrBreakAndBoxesPastTheSheetAreMarked)
{
    const char *longName = "Schmidt-Wittgenstein-Hohenberg von und zu Oberlindenhain";
    open({
        athlete("A1", "Jonas", "Brandt", "LG", "1"),
        athlete("A2", "Maximilian-Alexander", "Schmidt-Wittgenstein-Hohenberg", "LG", "2"),
        athlete("A3", "Maximilian-Alexander Konstantin", "Schmidt-Wittgenstein-Hohenberg", "LG", "3"),
        athlete("A4", "Anna-Lena", "Wittgenstein-Hohenberg-Lindenhainer", "LG", "4"),
        athlete("A5", "Maximilian-Alexander Konstantin Friedrich Wilhelm", longName, "LG", "5"),
    });
    // The name line (Arial 28 bold italic, centred): three athletes drawn smaller, one broken.
    const ElementOverflow &names = form->Overflow()[ElDSp0];
    EXPECT_EQ(names.shrunk, 3);
    EXPECT_EQ(names.broken, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^3 Teilnehmer verkleinert \\(bis \\d\\d %\\), 1 umbrochen$"))
                    .match(hint(ElDSp0))
                    .hasMatch())
        << hint(ElDSp0).toStdString();
    EXPECT_FALSE(form->LVElements->item(ElDSp0, 0)->icon().isNull());
    EXPECT_EQ(names.longest, athleteIndex(QStringLiteral("A5")));

    // Texts that fit: the catalogue's hint, no mark.
    EXPECT_EQ(hint(ElDSp1), ElementCatalogue()[ElDSp1].hint);
    EXPECT_TRUE(form->LVElements->item(ElDSp1, 0)->icon().isNull());
    // A box past the sheet's edge: X 60 + L 210.
    EXPECT_TRUE(hint(ElDSp2).contains(QStringLiteral("X + L = 270 mm"))) << hint(ElDSp2).toStdString();
    EXPECT_FALSE(form->LVElements->item(ElDSp2, 0)->icon().isNull());

    // The page jumps to the athlete whose name is drawn smallest.
    form->LVElements->selectRow(ElDSp0);
    settle();
    ASSERT_TRUE(form->SBLongest->isEnabled());
    form->SBLongest->click();
    EXPECT_TRUE(form->PageViewShown());
    EXPECT_EQ(form->PreviewAthlete(), athleteIndex(QStringLiteral("A5")));

    // A change on the card is checked again: a smaller font fits every name but the longest.
    form->LbFontHeight->setText(QStringLiteral("12"));
    form->EdContents->setText(QStringLiteral("[Name]"));
    settle();
    EXPECT_EQ(form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken, 0);
    EXPECT_EQ(hint(ElDSp0), ElementCatalogue()[ElDSp0].hint);
    EXPECT_FALSE(form->SBLongest->isEnabled());
}
