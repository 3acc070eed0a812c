// The template editor's real page ("Seite"): drawn by the renderer from the unsaved values
// for the athlete chosen under "Vorschau mit:", scaled to the window, the selected element
// marked and clicks selecting rows; and the warnings of the overflow check in the list.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/EditorChecks.h"
#include "certificate/OutputCommands.h"
#include "certificate/ProjectSecret.h"
#include "certificate/QrElement.h"
#include "certificate/VerificationCode.h"
#include "store/TemplateExtras.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/QrCard.h"
#include "ui/TemplateEditor.h"
#include "ui/TemplatePageView.h"
#include "ui/TemplateSketch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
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
        waitFor(*ui->RefreshList);
        waitFor(ui->Sketch->RefreshTimer);
    }
    QString hint(int row) const { return ui->LVElements->item(row, ColHint)->text(); }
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
    EXPECT_TRUE(ui->RBSkizze->isChecked());
    EXPECT_TRUE(ui->Sketch->isVisible());
    EXPECT_FALSE(ui->PagePanel->isVisible());
    EXPECT_TRUE(ui->LbNote->isVisible());

    ui->RBSeite->click();
    EXPECT_TRUE(form->PageViewShown());
    EXPECT_FALSE(ui->Sketch->isVisible());
    EXPECT_TRUE(ui->PagePanel->isVisible());
    EXPECT_FALSE(ui->LbNote->isVisible());   // the note speaks of the sketch
    QApplication::processEvents();
    const QRectF small = ui->PagePanel->SheetRect();
    EXPECT_NEAR(small.width() / small.height(), 210.0 / 297.0, 0.01);
    form->resize(1200, 900);
    QApplication::processEvents();
    const QRectF large = ui->PagePanel->SheetRect();
    EXPECT_GT(large.height(), small.height() * 1.5);
    EXPECT_LE(large.bottom(), ui->PagePanel->height());

    ui->RBSkizze->click();
    EXPECT_TRUE(ui->Sketch->isVisible());
    EXPECT_FALSE(ui->PagePanel->isVisible());
    EXPECT_EQ(ui->Sketch->size(), QSize(210, 297));
}

// What the page view shows from values not yet saved is what the print run prints once they are.
TEST_F(PageViewTest, ThePageIsDrawnFromTheUnsavedValuesAsThePrintRunWillPrintIt)
{
    open({athlete("A1", "Jonas", "Brandt", "LG Lindenhain", "1"), athlete("A2", "Selin", "Özdemir", "TSV", "2")});
    ui->RBSeite->click();
    ui->LVElements->selectRow(ElDSp0);
    ui->EdContents->setText(QStringLiteral("Gewinner: [Vorname] [Name]"));
    ui->EdX0mm->setText(QStringLiteral("20"));
    ui->EdLmm->setText(QStringLiteral("150"));
    ui->CBZentriert->setChecked(false);
    settle();

    // Placeholders as written, then an athlete's values.
    const int item = ui->PagePanel->SelectedItem();
    ASSERT_GE(item, 0);
    EXPECT_EQ(ui->PagePanel->Page().texts.value(item), QStringLiteral("Gewinner: [Vorname] [Name]"));
    const int selin = athleteIndex(QStringLiteral("A2"));
    ASSERT_GE(selin, 0);
    form->SetPreviewAthlete(selin);
    EXPECT_EQ(ui->PagePanel->Page().texts.value(item), QStringLiteral("Gewinner: Selin Özdemir"));
    const RecordedPage shown = ui->PagePanel->Page();
    // The marked box is the element's box on the sheet: 6 mm + X from the left, L wide.
    const QRectF box = ui->PagePanel->ItemBox(item);
    const QRectF sheet = ui->PagePanel->SheetRect();
    EXPECT_NEAR((box.left() - sheet.left()) / sheet.width() * 210, 26, 0.1);
    EXPECT_NEAR(box.width() / sheet.width() * 210, 150, 0.1);

    form->BBOkClick();
    DataCore printCore;
    printCore.ProgramDir = programDir();
    KeepPreview devices;
    printCore.Reports.SetOutputDevices(&devices);
    FakeOutputHost host;
    host.templatePath = file;
    host.resultsPath = results;
    CommandGate gate;
    OutputCommands commands {printCore, host, gate};
    commands.RunCommandOrDefer(OutputKind::Print);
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
    ui->RBSeite->click();
    form->resize(900, 700);
    QApplication::processEvents();
    settle();

    // A click on a text selects its row (its box is marked); elsewhere on the sheet, the
    // background's.
    for (const int row : {int(ElDSp2), int(ElDTFooterL), int(ElDTUrkunde), int(ElDMResults)}) {
        ui->LVElements->selectRow(row);
        settle();
        const int selected = ui->PagePanel->SelectedItem();
        ASSERT_GE(selected, 0) << row;
        ui->LVElements->clearSelection();
        clickLeftButton(ui->PagePanel, ui->PagePanel->ItemBox(selected).topLeft() + QPointF(2, 2));
        EXPECT_EQ(form->SelectedRow(), row);
    }
    const QRectF sheet = ui->PagePanel->SheetRect();
    clickLeftButton(ui->PagePanel, sheet.topLeft() + QPointF(sheet.width() * 0.5, sheet.height() * 0.03));
    EXPECT_EQ(form->SelectedRow(), int(ElBGFile));

    // "Platzhalter" first, then the athletes in print order, searchable by name or number.
    QComboBox *combo = ui->CBPreviewWith;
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
    EXPECT_TRUE(ui->PagePanel->Page().texts.contains(QStringLiteral("Marie Lehmann")));
}

TEST_F(PageViewTest, TheEmptyValueChoiceIsCountedShownOnThePageAndSavedWithOk)
{
    lbtest::ResultRow team = athlete("T1", "", "Lauftreff Lindenhain", "LT", "2");
    team.akPlatz.clear();
    open({athlete("A1", "Jonas", "Brandt", "LG", "1"), team});
    // The rule of today: the team's name and its age-class line vanish.
    EXPECT_EQ(form->Overflow()[ElDSp0].vanished, 1);
    EXPECT_EQ(form->Overflow()[ElDMResults].vanished, 1);
    EXPECT_TRUE(hint(ElDSp0).contains(QStringLiteral("1 Teilnehmer ohne Text (leerer Platzhalter)")))
        << hint(ElDSp0).toStdString();
    EXPECT_EQ(form->VanishedCertificates(), 1);
    EXPECT_EQ(ui->StatusBar->currentMessage(),
              QStringLiteral("Auf 1 Urkunde fehlt ein Text, weil ein Platzhalter leer ist."));

    ui->LVElements->selectRow(ElDSp0);
    settle();
    EXPECT_TRUE(ui->RBEmptyWholeText->isChecked());
    ui->RBEmptyPlaceholder->click();
    settle();
    EXPECT_EQ(form->Overflow()[ElDSp0].vanished, 0);
    EXPECT_EQ(form->Overflow()[ElDMResults].vanished, 1);   // an element without the choice
    EXPECT_EQ(form->VanishedCertificates(), 1);
    form->ShowPageView(true);
    form->SetPreviewAthlete(athleteIndex(QStringLiteral("T1")));
    settle();
    EXPECT_TRUE(ui->PagePanel->Page().texts.contains(QStringLiteral("Lauftreff Lindenhain")));

    // The title has no choice; the other rows keep theirs.
    ui->LVElements->selectRow(ElDTUrkunde);
    settle();
    EXPECT_FALSE(ui->RBEmptyPlaceholder->isEnabled());
    ui->LVElements->selectRow(ElDSp0);
    settle();
    EXPECT_TRUE(ui->RBEmptyPlaceholder->isChecked());

    // Only OK writes the choice, into the template's extras.
    EXPECT_FALSE(TemplateExtras::read(path).contains(QStringLiteral("DSp0"), QStringLiteral("LeerePlatzhalter")));
    ui->BBOk->click();
    EXPECT_EQ(TemplateExtras::read(path).value(QStringLiteral("DSp0"), QStringLiteral("LeerePlatzhalter")),
              QStringLiteral("Platzhalter"));
    EXPECT_EQ(messages.count(), 0);
    form->OpenEditor();
    EXPECT_EQ(form->EmptyValues()[ElDSp0], Placeholders::EmptyValues::DropPlaceholder);
    EXPECT_EQ(form->EmptyValues()[ElDSp1], Placeholders::EmptyValues::EmptyText);
}

TEST_F(PageViewTest, HintsFollowTheResultsWhenShownAgainAndWhenTheFileChanges)
{
    open({athlete("A1", "Jonas", "Brandt", "LG", "1")});
    EXPECT_EQ(form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken, 0);
    const QString longer = QStringLiteral("Schmidt-Wittgenstein-Hohenberg von und zu Oberlindenhain");
    auto lengthen = [this](const QString &name) {
        lbtest::runSqlite(results, QStringLiteral("UPDATE RaceRecords SET Name = '%1';").arg(name));
    };

    // Changed while the editor is open: the watch on the file reads it again.
    lengthen(longer);
    QElapsedTimer clock;
    clock.start();
    while (form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken == 0 && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (ui->Sketch->RefreshTimer.isActive())
            settle();
    }
    EXPECT_GT(form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken, 0);

    // Changed while it is closed: showing it reads the file again.
    form->close();
    lengthen(QStringLiteral("Brandt"));
    form->OpenEditor();
    settle();
    EXPECT_EQ(form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken, 0);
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
    EXPECT_FALSE(ui->LVElements->item(ElDSp0, 0)->icon().isNull());
    EXPECT_EQ(names.longest, athleteIndex(QStringLiteral("A5")));

    // Texts that fit: the catalogue's hint, no mark.
    EXPECT_EQ(hint(ElDSp1), ElementCatalogue()[ElDSp1].hint);
    EXPECT_TRUE(ui->LVElements->item(ElDSp1, 0)->icon().isNull());
    // A box past the sheet's edge: X 60 + L 210.
    EXPECT_TRUE(hint(ElDSp2).contains(QStringLiteral("X + L = 270 mm"))) << hint(ElDSp2).toStdString();
    EXPECT_FALSE(ui->LVElements->item(ElDSp2, 0)->icon().isNull());

    // The page jumps to the athlete whose name is drawn smallest.
    ui->LVElements->selectRow(ElDSp0);
    settle();
    ASSERT_TRUE(ui->SBLongest->isEnabled());
    ui->SBLongest->click();
    EXPECT_TRUE(form->PageViewShown());
    EXPECT_EQ(form->PreviewAthlete(), athleteIndex(QStringLiteral("A5")));

    // A change on the card is checked again: a smaller font fits every name but the longest.
    ui->LbFontHeight->setText(QStringLiteral("12"));
    ui->EdContents->setText(QStringLiteral("[Name]"));
    settle();
    EXPECT_EQ(form->Overflow()[ElDSp0].shrunk + form->Overflow()[ElDSp0].broken, 0);
    EXPECT_EQ(hint(ElDSp0), ElementCatalogue()[ElDSp0].hint);
    EXPECT_FALSE(ui->SBLongest->isEnabled());
}

// The list's warnings name characters no installed font can draw with the athlete, and say
// why the QR code would not be drawn (no address) or not be read (too small for its content).
TEST_F(PageViewTest, WarningsNameUndrawableCharactersAndTheQrCodesProblems)
{
    makeEditor();
    QrElement qr;
    qr.present = true;
    qr.content = QStringLiteral("[Ergebnisseite]pruefen.htm#[Prüfcode]");
    qr.x = 15;
    qr.y = 238;
    qr.size = 30;
    qr.Write(file);
    const char32_t unassigned = 0x0378;
    lbtest::ResultRow odd = athlete("112", "Zoë", "x", "LG", "2");
    odd.name = QStringLiteral("Nguyễn") + QString::fromUcs4(&unassigned, 1);
    results = makeResultsFile(dir.path(), {athlete("A1", "Jonas", "Brandt", "LG", "1"), odd});
    form->ResultsPath = [this] { return results; };
    QString address;
    form->ResultsUrl = [&address] { return address; };
    const QByteArray secret = ProjectSecret::Ensure(file);
    form->OpenEditor();
    settle();

    const int nameRow = ElDSp0;
    EXPECT_TRUE(hint(nameRow).contains(QStringLiteral("Startnr. 112: \u201E") + QString::fromUcs4(&unassigned, 1)
                                       + QStringLiteral("\u201C kann keine Schrift darstellen")))
        << hint(nameRow).toStdString();
    EXPECT_TRUE(ui->LbQrHint->isVisible());
    EXPECT_EQ(ui->LbQrHint->text(), EditorChecks::NoAddressText);
    // The sketch shows the code at its place, one pixel per millimetre.
    EXPECT_TRUE(ui->Sketch->LbQr->isVisible());
    EXPECT_EQ(ui->Sketch->LbQr->geometry(), QRect(15, 238, 30, 30));

    // With an address the code is drawn on the real page; at 8 mm its dots are too small.
    address = QStringLiteral("https://lauf.example/ergebnisse/2026/");
    ui->RBSeite->click();
    form->SetPreviewAthlete(athleteIndex(QStringLiteral("A1")));
    settle();
    EXPECT_FALSE(ui->LbQrHint->isVisible()) << ui->LbQrHint->text().toStdString();
    const RecordedPage page = ui->PagePanel->Page();
    ASSERT_EQ(page.layout->items.back().kind, RecordedItem::QrSymbol);
    EXPECT_EQ(page.texts.last(),
              QStringLiteral("https://lauf.example/ergebnisse/2026/pruefen.htm#")
                  + VerificationCode::Compute(secret, QStringLiteral("R1"), QStringLiteral("A1"),
                                              QStringLiteral("Brandt"), QStringLiteral("Jonas"),
                                              QStringLiteral("0:40:00")));

    // Changed on the QR card: shown at once, saved with "OK".
    ui->GBQr->EdQrSize->setText(QStringLiteral("8"));
    settle();
    EXPECT_TRUE(ui->LbQrHint->isVisible());
    EXPECT_TRUE(ui->LbQrHint->text().contains(QStringLiteral("zu lang für 8 mm")))
        << ui->LbQrHint->text().toStdString();
    form->BBOkClick();
    EXPECT_EQ(QrElement::Read(file).size, 8.0);
    EXPECT_EQ(QrElement::Read(file).content, qr.content);
}

// The QR code's square on the sketch is dragged like a piece of paper: where it is let go, the
// card shows its new place in millimetres (kept on the sheet), and "OK" saves it.
TEST_F(PageViewTest, DraggingTheQrCodesSquareMovesTheElement)
{
    makeEditor();
    QrElement qr;
    qr.present = true;
    qr.content = QStringLiteral("https://lauf.example/");
    qr.x = 15.5;
    qr.y = 238;
    qr.size = 30;
    qr.Write(file);
    form->OpenEditor();
    settle();
    QLabel *square = ui->Sketch->LbQr;
    ASSERT_TRUE(square->isVisible());

    // A click is no move: the place stays as stored, half millimetre included.
    lbtest::clickLeftButton(square, QPointF(5, 5));
    settle();
    EXPECT_EQ(ui->GBQr->EdQrX->text(), QStringLiteral("15,5"));

    lbtest::dragLeftButton(square, QPointF(5, 5), QPointF(20, -100));
    EXPECT_EQ(ui->GBQr->EdQrX->text(), QStringLiteral("35"));
    EXPECT_EQ(ui->GBQr->EdQrY->text(), QStringLiteral("138"));
    settle();
    EXPECT_EQ(square->geometry(), QRect(35, 138, 30, 30));

    // Beyond the sheet's edge the square stops at it.
    lbtest::dragLeftButton(square, QPointF(5, 5), QPointF(500, -500));
    EXPECT_EQ(ui->GBQr->EdQrX->text(), QStringLiteral("180"));
    EXPECT_EQ(ui->GBQr->EdQrY->text(), QStringLiteral("0"));
    form->BBOkClick();
    const QrElement saved = QrElement::Read(file);
    EXPECT_EQ(saved.x, 180.0);
    EXPECT_EQ(saved.y, 0.0);
    EXPECT_EQ(saved.size, 30.0);
    EXPECT_EQ(saved.content, qr.content);
}

// A template without the QR code gets none by opening and saving it; ticking the box gives the
// element with the content that leads to the check page.
TEST_F(PageViewTest, TheQrCardAddsTheElementOnlyWhenTicked)
{
    open({athlete("A1", "Jonas", "Brandt", "LG", "1")});
    form->BBOkClick();
    EXPECT_FALSE(QrElement::Read(file).present);
    EXPECT_TRUE(
        querySqlite(file, QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'TemplateExtras'")).empty());

    form->OpenEditor();
    settle();
    ui->GBQr->CBQr->click();
    EXPECT_EQ(ui->GBQr->EdQrContent->text(), QStringLiteral("[Ergebnisseite]pruefen.htm#[Prüfcode]"));
    form->BBOkClick();
    const QrElement saved = QrElement::Read(file);
    EXPECT_TRUE(saved.Drawn());
    EXPECT_EQ(saved.size, QrElement::DefaultSizeMm);
}
