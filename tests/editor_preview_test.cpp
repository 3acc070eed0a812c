// The template editor's page preview: label layout from the list rows, the mark of the
// selected row, the background picture, and clicks that select a row.

#include "certificate/DataCore.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/WidgetInput.h"
#include "ui/EditorText.h"
#include "ui/FontColorDialog.h"
#include "ui/TemplateEditor.h"
#include "ui/TemplateSketch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lbtest;

namespace {

// Writes a one-colour JPEG as test background. The ASSERT needs a void function and, on failure,
// only returns from this helper: called from SetUp it keeps the test body from running, but called
// inside a test the lines after the call still run.
void savePicture(const QString &path, const QColor &colour)
{
    QImage image(62, 88, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPG"));
}

// Each test starts with an open editor whose template has a green background picture beside it.
// Tests edit the list's cells, call refresh() and read the sketch's labels, so they need no event
// loop unless the timer itself is being tested.
class PreviewTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        // The picture has to be on disk before the editor opens, because the first refresh loads
        // it.
        savePicture(dir.filePath(QStringLiteral("Gruen.jpg")), QColor(0, 160, 0));
        makeEditor(QStringLiteral("Gruen.jpg"));
        form->OpenEditor();
        ASSERT_TRUE(form->isVisible());
        preview = ui->Sketch;
    }

    void setCell(int row, int column, const QString &text) { ui->LVElements->item(row, column)->setText(text); }
    // Draws at once instead of waiting for the 100 ms timer, so changed cells can be checked on
    // the next line.
    void refresh() { preview->RefreshPreview(); }
    // Samples the pixel at half the label's size, (104, 147) for the 208 by 295 label. That point
    // lies outside the 62 by 88 source image, so the reading relies on the label holding a pixmap
    // already scaled up to its own size.
    QColor pictureCentre() const
    {
        return preview->ImBackground->pixmap().toImage().pixelColor(preview->ImBackground->width() / 2,
                                                                    preview->ImBackground->height() / 2);
    }

    TemplateSketch *preview = nullptr;
};

}   // namespace

TEST(EditorText, TrimBlanksRemovesOnlySpacesAndTabsAtBothEnds)
{
    // Line breaks count as text, unlike with QString::trimmed(): in the last case the leading
    // blank goes, trimming stops at the carriage return, and only the tab and blank behind the x
    // are removed.
    const struct
    {
        const char *in, *out;
    } cases[] = {{"  Bild.jpg\t ", "Bild.jpg"}, {"\t\t", ""}, {"", ""}, {"a b", "a b"}, {"\nx\n", "\nx\n"},
                 {" \r\nx \t", "\r\nx"}};
    for (const auto &c : cases)
        EXPECT_EQ(EditorText::TrimBlanks(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(PreviewTest, PageAndFirstRefreshAfterShowing)
{
    EXPECT_EQ(preview->size(), QSize(210, 297));
    EXPECT_EQ(preview->palette().color(QPalette::Window), QColor(255, 251, 240));
    EXPECT_EQ(preview->ImBackground->geometry(), QRect(1, 1, 208, 295));
    // Opening only schedules the first refresh; the labels are placed when the timer fires, which
    // the loop below waits for, two seconds at most.
    EXPECT_TRUE(preview->RefreshTimer.isActive());
    EXPECT_EQ(preview->RefreshTimer.interval(), 100);
    QElapsedTimer clock;
    clock.start();
    while (preview->RefreshTimer.isActive() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(preview->LbU[ElDTFooterR]->geometry().topLeft(), QPoint(135, 282));
    EXPECT_FALSE(preview->ImBackground->pixmap().isNull());

    // A request while one is pending does not postpone it.
    preview->RequestRefresh();
    // If the second request restarted the timer, the remaining time would jump back to about 100
    // ms. With 100 ms left at first, the loop waits until 70 or less remain, and after the second
    // request at most 75 may be left; the 5 ms are slack.
    const int remaining = preview->RefreshTimer.remainingTime();
    while (preview->RefreshTimer.remainingTime() > remaining - 30 && preview->RefreshTimer.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (preview->RefreshTimer.isActive()) {   // not yet fired, however slow the machine
        preview->RequestRefresh();
        EXPECT_LE(preview->RefreshTimer.remainingTime(), remaining - 25);
    }
}

TEST_F(PreviewTest, LabelsFollowTheRowsPositionFontAndVisibility)
{
    setCell(ElDSp1, 1, QStringLiteral("[Verein] <b>&</b>"));
    // The colour is a decimal number with red in the lowest byte: 6790488 = 88 + 157 * 256 + 103 *
    // 65536, hence the QColor(88, 157, 103) expected below.
    setCell(ElDSp1, 8, QStringLiteral("6790488"));
    setCell(ElDSp2, 2, QStringLiteral("x"));   // X not a number
    setCell(ElDSp2, 4, QStringLiteral("?"));   // L not a number
    setCell(ElDSp2, 6, QStringLiteral("groß"));
    // The style letters are read by place; the U in third place underlines.
    setCell(ElDSp2, 7, QStringLiteral("..U."));
    setCell(ElDSp3, 3, QStringLiteral("unten"));   // Y not a number
    ui->LVElements->item(ElDMResults, 0)->setCheckState(Qt::Unchecked);
    refresh();

    QLabel *footer = preview->LbU[ElDTFooterR];
    EXPECT_EQ(footer->geometry().topLeft(), QPoint(135, 282));
    EXPECT_EQ(footer->width(), 120);
    EXPECT_EQ(footer->text(), QStringLiteral("[Datum]"));
    EXPECT_TRUE(footer->font().bold());
    EXPECT_FALSE(footer->font().italic());
    EXPECT_TRUE(footer->alignment() & Qt::AlignLeft);
    // The rows give a position and a width but no height, so the label takes the height its font
    // asks for.
    EXPECT_EQ(footer->height(), footer->sizeHint().height());

    const struct
    {
        int row, pointSize;
    } sizes[] = {{ElDTUrkunde, 24}, {ElDMResults, 4}, {ElDSp1, 5}, {ElDSp2, 3}};
    for (const auto &s : sizes)
        EXPECT_EQ(preview->LbU[s.row]->font().pointSize(), s.pointSize) << s.row;

    QLabel *club = preview->LbU[ElDSp1];
    EXPECT_EQ(club->text(), QStringLiteral("[Verein] <b>&</b>"));   // raw, placeholders and all
    // Plain text keeps Qt from detecting the tags in the contents as rich text and hiding them.
    EXPECT_EQ(club->textFormat(), Qt::PlainText);
    EXPECT_EQ(club->palette().color(QPalette::WindowText), QColor(88, 157, 103));
    EXPECT_TRUE(club->font().italic());
    EXPECT_FALSE(club->font().bold());
    EXPECT_TRUE(club->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(club->geometry(), QRect(0, 168, 210, club->height()));

    QLabel *perf = preview->LbU[ElDSp2];
    // Unreadable numbers fall back to fixed values: X to 1, L to 20, the font size to 3 points,
    // and Y to 1000, which puts the label far below the 297 pixel page.
    EXPECT_EQ(perf->x(), 1);
    EXPECT_EQ(perf->width(), 20);
    EXPECT_TRUE(perf->font().underline());
    EXPECT_EQ(preview->LbU[ElDSp3]->y(), 1000);

    EXPECT_TRUE(preview->isAncestorOf(preview->LbU[ElDSp0]));
    EXPECT_FALSE(preview->LbU[ElDMResults]->isVisible());
    ui->LVElements->item(ElDMResults, 0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(preview->RefreshTimer.isActive());   // ticking asks for a refresh
    refresh();
    EXPECT_TRUE(preview->LbU[ElDMResults]->isVisible());
}

TEST_F(PreviewTest, SelectedRowIsMarkedYellowAndClicksSelectRows)
{
    ui->LVElements->selectRow(ElDSp0);
    refresh();
    // Checks every label, so a mark left behind on another row would fail too.
    for (int r = 0; r < TextElementCount; ++r) {
        EXPECT_EQ(preview->LbU[r]->autoFillBackground(), r == ElDSp0) << r;
    }
    EXPECT_EQ(preview->LbU[ElDSp0]->palette().color(QPalette::Window), QColor(255, 255, 0));

    pressLeftButton(preview->LbU[ElDTFooterL], QPoint(3, 3));
    EXPECT_EQ(form->SelectedRow(), ElDTFooterL);
    // The element's card has to follow a click on the sketch, not just the list's selection.
    EXPECT_EQ(ui->LbElement->text(), QStringLiteral("DTFooterL"));
    refresh();
    EXPECT_TRUE(preview->LbU[ElDTFooterL]->autoFillBackground());
    EXPECT_FALSE(preview->LbU[ElDSp0]->autoFillBackground());

    // An empty part of the page belongs to the picture: the background row.
    const QPoint empty(100, 20);
    // Makes sure no label covers the chosen point; otherwise the press below would prove nothing
    // about the background.
    ASSERT_EQ(preview->childAt(empty), preview->ImBackground);
    // The press is given in the picture's own coordinates. The picture starts at (1, 1), so (100,
    // 20) on the page becomes (99, 19).
    pressLeftButton(preview->ImBackground, empty - preview->ImBackground->pos());
    EXPECT_EQ(form->SelectedRow(), ElBGFile);

    // A label off the page cannot be reached; a tag outside the rows does nothing.
    setCell(ElDSp3, 3, QStringLiteral("?"));
    refresh();
    EXPECT_FALSE(preview->rect().intersects(preview->LbU[ElDSp3]->geometry()));
    form->PreviewElementClick(11);
    form->PreviewElementClick(-1);
    EXPECT_EQ(form->SelectedRow(), ElBGFile);
}

TEST_F(PreviewTest, BackgroundIsReadAfreshBesideTheTemplate)
{
    refresh();
    // JPEG is lossy, so the colour is compared with a tolerance.
    EXPECT_NEAR(pictureCentre().green(), 160, 12);

    // Replaced on disk: the next refresh shows the new picture.
    savePicture(dir.filePath(QStringLiteral("Gruen.jpg")), QColor(200, 0, 0));
    refresh();
    EXPECT_NEAR(pictureCentre().red(), 200, 12);

    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    savePicture(dir.filePath(QStringLiteral("sub/Blau.jpg")), QColor(0, 0, 200));
    const struct
    {
        const char *name;
        bool ticked, shown;
    } cases[] = {
        {" \tGruen.jpg  ", true, true}, {"Gruen.jpg", false, false}, {"fehlt.jpg", true, false}, {"", true, false},
        {"sub/Blau.jpg", true, true},   // joined behind the template folder as it stands
    };
    // The order matters: the first case leaves a picture on the sketch that the unticked row has
    // to clear, and the last one shows a picture again after two cases without one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setCell(ElBGFile, 1, QString::fromUtf8(c.name));
        ui->LVElements->item(ElBGFile, 0)->setCheckState(c.ticked ? Qt::Checked : Qt::Unchecked);
        refresh();
        EXPECT_EQ(!preview->ImBackground->pixmap().isNull(), c.shown);
    }
    // A missing or unnamed picture leaves the background empty without a message to the user.
    EXPECT_EQ(messages.count(), 0);
    EXPECT_EQ(TemplateSketch::BackgroundPath(QStringLiteral("/a/b/T.abs"), QStringLiteral(" x.jpg ")),
              QStringLiteral("/a/b/x.jpg"));
    // A name with a leading slash is not treated as absolute: it is appended behind the folder and
    // a slash, which gives the double slash.
    EXPECT_EQ(TemplateSketch::BackgroundPath(QStringLiteral("/a/b/T.abs"), QStringLiteral("/c/x.jpg")),
              QStringLiteral("/a/b//c/x.jpg"));
}

// The editor on the shipped sample template: every element on the page, over the picture.
// With LB_SNAPSHOT_DIR set, the window is also saved as a picture for a look at it.
TEST(EditorSample, ShippedTemplateShowsEveryElementOnThePage)
{
    // The editor works on copies in a temporary folder, so the shipped template stays untouched.
    // The picture is copied along because it is looked up beside the template.
    QTemporaryDir dir;
    const QString sample = programDir() + QStringLiteral("/Ehrenblatt/Templates/UTemplate001.abs");
    ASSERT_TRUE(QFile::exists(sample));
    const QString copy = dir.filePath(QStringLiteral("UTemplate001.abs"));
    ASSERT_TRUE(QFile::copy(sample, copy));
    ASSERT_TRUE(QFile::copy(programDir() + QStringLiteral("/Ehrenblatt/Templates/UrkundeGruen.jpg"),
                            dir.filePath(QStringLiteral("UrkundeGruen.jpg"))));
    DataCore core;
    // The lambda refers to copy, which is declared before the form and therefore outlives it.
    TemplateEditor form(core, [&] { return copy; });
    form.OpenEditor();
    ASSERT_TRUE(form.isVisible());
    lbtest::EditorWidgets(form).LVElements->selectRow(ElDSp0);
    lbtest::EditorWidgets(form).Sketch->RefreshPreview();
    EXPECT_FALSE(lbtest::EditorWidgets(form).Sketch->ImBackground->pixmap().isNull());
    for (int r = 0; r < TextElementCount; ++r) {
        QLabel *label = lbtest::EditorWidgets(form).Sketch->LbU[r];
        EXPECT_TRUE(label->isVisible()) << r;
        // Only the top left corner must lie on the page, since a label may run past the right
        // edge, as the 120 wide footer at X 135 does in the tests above.
        EXPECT_TRUE(lbtest::EditorWidgets(form).Sketch->rect().contains(label->geometry().topLeft())) << r;
    }
    EXPECT_EQ(form.width(), 735);
    // The layout's minimum height depends on the platform's fonts and style, so it may exceed 482.
    EXPECT_EQ(form.height(), qMax(482, form.layout()->minimumSize().height()));
    // The sketch ends above the hint and the element's card.
    EXPECT_LE(lbtest::EditorWidgets(form).Sketch->geometry().bottom(), lbtest::EditorWidgets(form).LbNote->y());
    const QByteArray snapshotDir = qgetenv("LB_SNAPSHOT_DIR");
    if (!snapshotDir.isEmpty()) {
        form.grab().save(QString::fromLocal8Bit(snapshotDir) + QStringLiteral("/editor.png"));
        FontColorDialog font(&form);
        FontChoice choice;
        choice.name = QStringLiteral("Arial");
        choice.size = 28;
        choice.colour = QColor(88, 157, 103);
        choice.bold = true;
        font.setChoice(choice);
        font.show();
        // Lets the dialog handle its pending show and layout events before it is grabbed.
        QCoreApplication::processEvents();
        font.grab().save(QString::fromLocal8Bit(snapshotDir) + QStringLiteral("/font.png"));
    }
}
