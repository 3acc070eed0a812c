// Fitting long texts to the sheet: how much a text shrinks, where it breaks, that the
// alignment is kept, and that the sample's pages, whose texts all fit, are drawn as before.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/PageRenderer.h"
#include "certificate/TextFit.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/KeepPreview.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/SqliteFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double A4Width = 210 / 25.4, A4Height = 297 / 25.4;
// Font units per inch; multiplying a length in inches by D gives the units in which TextFit
// reports its area.
constexpr double D = PageRenderer::DesignDpi;

double mm(double millimetres)
{
    return millimetres / 25.4;
}

// Builds a bold Arial item with its top 150 mm down the sheet, far from the foot, so that only the
// width decides the fit unless a test changes the top.
RecordedItem item(double leftMm, double widthMm, PrintJustify justify, int size = 28, bool memo = false)
{
    RecordedItem i;
    i.kind = memo ? RecordedItem::Memo : RecordedItem::Text;
    i.left = mm(leftMm);
    i.top = mm(150);
    i.width = mm(widthMm);
    i.height = memo ? 2.0 : 0.5;
    i.fontName = QStringLiteral("Arial");
    i.fontSize = size;
    i.bold = true;
    i.justify = justify;
    return i;
}

// Measures with the renderer's own font for the item and replaces only its pixel size, so the
// widths are comparable with the fitted ones at whatever size a test asks about.
double widthAt(const RecordedItem &i, const QString &line, int pixelSize)
{
    QFont font = PageRenderer::ItemFont(i);
    font.setPixelSize(pixelSize);
    return QFontMetricsF(font).horizontalAdvance(line);
}

// The room left on the sheet (5 mm from each edge) in font units, measured as TextFit does.
double sheetRoom(const RecordedItem &i, const TextFitting &fit)
{
    // The fitted area is relative to the item's left edge, so the item's position is added before
    // comparing with the sheet. The 0.01 units below allow for rounding in the conversions.
    const double left = (i.left + fit.area.left() / D) * D, right = left + fit.area.width();
    EXPECT_GE(left, mm(5) * D - 0.01);
    EXPECT_LE(right, mm(205) * D + 0.01);
    return fit.area.width();
}

}   // namespace

TEST(TextFit, TextsThatFitStayAsDesigned)
{
    // A box may run past the sheet without spoiling the fit: the second one ends at 66 + 210 = 276
    // mm on a sheet 210 mm wide, but its short text stays inside the margin.
    const struct
    {
        const char *name;
        RecordedItem item;
        const char *text;
    } cases[] = {
        {"centred title line", item(6, 210, PrintJustify::pjCenter, 96), "Urkunde"},
        {"left in a wide box running past the sheet", item(66, 210, PrintJustify::pjLeft, 32), "0:36:12"},
        {"memo in a box past the sheet", item(126, 210, PrintJustify::pjLeft, 16, true), "(AK M35: 1. Platz)"},
        {"empty", item(6, 50, PrintJustify::pjCenter), ""},
    };
    for (const auto &c : cases) {
        const TextFitting fit = TextFit::Fit(c.item, QString::fromUtf8(c.text), A4Width, A4Height);
        EXPECT_TRUE(fit.fits) << c.name;
        EXPECT_FALSE(fit.shrunk()) << c.name;
        EXPECT_FALSE(fit.broken()) << c.name;
        // An exact comparison is intended: a text that fits must keep its design size, not come
        // merely close to it.
        EXPECT_EQ(fit.scale(), 1.0) << c.name;
    }
}

TEST(TextFit, ShrinksJustEnoughThenBreaksThenShrinksFurther)
{
    // This name offers both spaces and hyphens to break at, while the word below offers neither,
    // so the word can only go on shrinking below half size.
    const QString name = QStringLiteral("Maximilian-Alexander Konstantin Schmidt-Wittgenstein-Hohenberg");
    const QString oneWord = QStringLiteral("Laufgemeinschaftderfreiwilligenfeuerwehrlindenhainoberdorfundumgebungev");
    const struct
    {
        const char *name;
        RecordedItem item;
        QString text;
        bool broken;
        double minScale, maxScale;
    } cases[] = {
        // 6 mm + 210 mm centred: the centre lies at 111 mm, 94 mm from the sheet's right margin.
        {"centred name, shrunk within the sheet", item(6, 210, PrintJustify::pjCenter, 28), name, false, 0.5, 1.0},
        {"left in a short box", item(20, 120, PrintJustify::pjLeft, 22),
         QStringLiteral("Turn- und Sportverein Grün-Weiß"), false, 0.5, 1.0},
        {"too long at half size: two lines", item(66, 50, PrintJustify::pjCenter, 28), name, true, 0.0, 0.5},
        {"one word: one line below half", item(66, 50, PrintJustify::pjCenter, 28), oneWord, false, 0.0, 0.5},
    };
    // The cases share one set of checks: the scale lies in its range, the text stays within the
    // margins, no larger size would have done, and no character is lost.
    for (const auto &c : cases) {
        const TextFitting fit = TextFit::Fit(c.item, c.text, A4Width, A4Height);
        EXPECT_FALSE(fit.fits) << c.name;
        EXPECT_TRUE(fit.shrunk()) << c.name;
        EXPECT_EQ(fit.broken(), c.broken) << c.name;
        EXPECT_GE(fit.scale(), c.minScale) << c.name;
        EXPECT_LE(fit.scale(), c.maxScale) << c.name;
        // Besides giving the width, this call checks that the area lies between 5 mm and 205 mm
        // across the sheet.
        const double room = sheetRoom(c.item, fit);
        double widest = 0, widestLarger = 0;
        // The widest line decides the size for all lines, so both maxima run over the whole fit:
        // one at the chosen size, one a pixel larger.
        for (const QString &line : fit.lines) {
            widest = std::max(widest, widthAt(c.item, line, fit.pixelSize));
            widestLarger = std::max(widestLarger, widthAt(c.item, line, fit.pixelSize + 1));
        }
        EXPECT_LE(widest, room + 0.01) << c.name;
        // Just small enough: one step larger would not fit (up to the size it starts from).
        if (fit.pixelSize + 1 < (c.broken ? (fit.designPixelSize + 1) / 2 : fit.designPixelSize)) {
            // A broken text starts from half the design size, rounded up: 37 pixels give 19. The
            // check therefore applies up to 17 pixels there, because at 18 the next size is the
            // starting size itself, which the fit may have had other reasons to leave.
            EXPECT_GT(widestLarger, room) << c.name;
        }
        // Nothing is lost: the lines read as the text (a space between them, or a hyphen kept).
        const QString joined = fit.lines.join(QLatin1Char(' '));
        // A break at a space drops the space, so joining with one restores the text; a break after
        // a hyphen keeps the hyphen, so the lines must join with nothing between them.
        EXPECT_TRUE(joined == c.text || fit.lines.join(QString()) == c.text) << c.name;
        if (c.item.justify == PrintJustify::pjCenter && fit.scale() > 0.5) {
            // A centred text must stay centred on its box, not on the sheet: for the box from 6 mm
            // with a width of 210 mm that is 6 + 105 = 111 mm. Texts at half size or less are not
            // held to this.
            EXPECT_NEAR(c.item.left * D + fit.area.center().x(), c.item.left * D + c.item.width * D / 2, 0.01)
                << c.name;
        }
    }
}

TEST(TextFit, BreaksAtTheSpaceOrHyphenThatBalancesTheLines)
{
    // The box is only 40 mm wide and the size large, so the texts below cannot stay on one line
    // even at half size.
    const RecordedItem narrow = item(66, 40, PrintJustify::pjLeft, 28);
    const TextFitting atSpace =
        TextFit::Fit(narrow, QStringLiteral("Sportgemeinschaft Oberlindenhainer Waldläufer"), A4Width, A4Height);
    // By character count, breaking at the first space gives 17 and 27, at the second 34 and 10.
    // The first has the shorter longest line, and so allows the larger font.
    ASSERT_TRUE(atSpace.broken());
    EXPECT_EQ(atSpace.lines,
              QStringList({QStringLiteral("Sportgemeinschaft"), QStringLiteral("Oberlindenhainer Waldläufer")}));

    const TextFitting atHyphen =
        TextFit::Fit(narrow, QStringLiteral("Schmidt-Wittgensteinhohenberg-Lindenhain"), A4Width, A4Height);
    // This must stop the test when it fails, since the first line is indexed next. Either hyphen
    // would satisfy the checks; what counts is that the hyphen stays at the end of the first line.
    ASSERT_TRUE(atHyphen.broken());
    EXPECT_TRUE(atHyphen.lines[0].endsWith(QLatin1Char('-')));
    EXPECT_EQ(atHyphen.lines.join(QString()), QStringLiteral("Schmidt-Wittgensteinhohenberg-Lindenhain"));

    // Two lines near the foot of the sheet move up so that the second stays on it.
    RecordedItem foot = narrow;
    // With a bottom margin of 5 mm on 297 mm, the text must end at 292 mm, which leaves only 6 mm
    // below this top for two lines.
    foot.top = mm(286);
    const TextFitting moved =
        TextFit::Fit(foot, QStringLiteral("Sportgemeinschaft Oberlindenhainer Waldläufer"), A4Width, A4Height);
    // The area's top is relative to the item's top, so a negative value means the text has moved
    // up.
    EXPECT_LT(moved.area.top(), 0);
    EXPECT_LE(foot.top * D + moved.area.top() + 2 * moved.lineSpacing, mm(292) * D + 0.01);
}

TEST(TextFit, AMemoKeepsItsWrapAndShrinksOnlyForAWordTooLong)
{
    // The box starts at 126 mm and would end at 336 mm; up to the margin at 205 mm only 79 mm
    // remain for the lines.
    const RecordedItem memo = item(126, 210, PrintJustify::pjLeft, 16, true);
    const TextFitting words = TextFit::Fit(
        memo, QStringLiteral("Altersklasse M35: erster Platz in der Wertung der Vereine und der Mannschaften"), A4Width,
        A4Height);
    EXPECT_FALSE(words.fits);   // wraps at the sheet's margin now, not at the box past it
    EXPECT_FALSE(words.shrunk());
    EXPECT_NEAR((memo.left * D + words.area.right()) / D, mm(205), 0.001);

    const TextFitting word =
        TextFit::Fit(memo, QStringLiteral("(AK Seniorenklassemitsonderwertungfürzweiundsiebzigjährige: 1. Platz)"),
                     A4Width, A4Height);
    // A memo wraps between words by itself, which does not count as broken. Only the long word,
    // which has no place to wrap, forces a smaller font, and the text is still handed on as one
    // piece.
    EXPECT_TRUE(word.shrunk());
    EXPECT_FALSE(word.broken());
}

// The sample project printed: every text fits, and every page is drawn pixel for pixel as
// the renderer drew it before texts were fitted (the reference below is that drawing).
namespace {

// Draws a page without asking TextFit anything, so it stays an independent reference. Changing it
// to follow the renderer would leave the pixel comparison without meaning.
void drawAsBefore(QPainter &painter, const RecordedPage &page, double dpi)
{
    const auto &items = page.layout->items;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (size_t i = 0; i < items.size(); ++i) {
        const RecordedItem &item = items[i];
        const QRectF box = PageRenderer::ItemRect(item, dpi);
        if (item.kind == RecordedItem::Bitmap) {
            if (item.picture && box.width() > 0 && box.height() > 0) {
                // The picture is resampled to the size it will have on the device, after the
                // painter's transform, and rounded up: 82.3 by 40.1 pixels become 83 by 41.
                const QRectF deviceBox = painter.transform().mapRect(box);
                painter.drawImage(
                    box,
                    PageRenderer::Resampled(
                        *item.picture, QSize(int(std::ceil(deviceBox.width())), int(std::ceil(deviceBox.height())))));
            }
            continue;
        }
        // The index ties a text to its item; an index without a text gives an empty string and the
        // item is left out.
        QString text = page.texts.value(int(i));
        if (text.isEmpty())
            continue;
        painter.save();
        // The order matters: first the origin moves to the item's corner in device units, then the
        // scale makes one unit a design unit. Font, box and wrapping are then laid out at the
        // design resolution whatever dpi is. The save and restore around each item keep this and
        // the memo's clip from reaching the next one.
        painter.translate(box.topLeft());
        painter.scale(dpi / D, dpi / D);
        painter.setFont(PageRenderer::ItemFont(item));
        painter.setPen(ColorFromWindows(item.fontColor));
        const Qt::Alignment align = (item.justify == PrintJustify::pjCenter      ? Qt::AlignHCenter
                                         : item.justify == PrintJustify::pjRight ? Qt::AlignRight
                                                                                 : Qt::AlignLeft)
            | Qt::AlignTop;
        if (item.kind == RecordedItem::Memo) {
            const QRectF designBox(0, 0, item.width * D, item.height * D);
            painter.setClipRect(designBox, Qt::IntersectClip);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            painter.drawText(designBox, int(align) | Qt::TextWordWrap, text);
        } else {
            // The height of twice the font size only gives the line room, as the text is aligned
            // to the top. With TextDontClip, a text wider than its box runs on past it.
            const QRectF line(0, 0, item.width * D, PageRenderer::ItemFont(item).pixelSize() * 2.0);
            painter.drawText(line, int(align) | Qt::TextSingleLine | Qt::TextDontClip, text);
        }
        painter.restore();
    }
    painter.restore();
}

}   // namespace

TEST(TextFit, TheSamplesPagesAreDrawnAsBefore)
{
    QTemporaryDir dir;
    const QString sample = lbtest::programDir() + QStringLiteral("/Ehrenblatt");
    // The files come from two folders but land side by side, because only the file name is kept
    // for the copy.
    for (const char *file : {"Templates/UTemplate001.abs", "Templates/UrkundeGruen.jpg", "Results/Results.abs"})
        ASSERT_TRUE(QFile::copy(sample + QLatin1Char('/') + QString::fromLatin1(file),
                                dir.filePath(QFileInfo(QString::fromLatin1(file)).fileName())));
    lbtest::MessageRecorder messages;
    lbtest::FakeOutputHost host;
    host.templatePath = dir.filePath(QStringLiteral("UTemplate001.abs"));
    host.resultsPath = dir.filePath(QStringLiteral("Results.abs"));
    // Declared before core, which is given its address, so that it is destroyed after core.
    lbtest::KeepPreview devices;
    DataCore core;
    core.ProgramDir = lbtest::programDir();
    core.Reports.SetOutputDevices(&devices);
    CommandGate gate;
    OutputCommands commands {core, host, gate};
    commands.RunCommandOrDefer(OutputKind::Print);
    // The exact count also keeps the loop below from passing without having compared a single
    // page.
    ASSERT_EQ(devices.shown.pages.size(), 12u);

    constexpr double dpi = 100;
    PageRenderer renderer;
    for (const RecordedPage &page : devices.shown.pages) {
        const RecordedLayout &layout = *page.layout;
        for (size_t i = 0; i < layout.items.size(); ++i) {
            if (layout.items[i].kind != RecordedItem::Bitmap) {
                EXPECT_TRUE(
                    TextFit::Fit(layout.items[i], page.texts.value(int(i)), layout.paperWidth, layout.paperHeight).fits)
                    << page.texts.value(int(i)).toStdString();
            }
        }
        // A4 at 100 dpi is 826.8 by 1169.3 pixels, rounded up to whole ones. Both images are
        // filled before drawing because a new QImage holds undefined pixels, which would make the
        // comparison random.
        QImage now(827, 1170, QImage::Format_RGB32), before(now.size(), now.format());
        now.fill(Qt::white);
        before.fill(Qt::white);
        QPainter nowPainter(&now);
        renderer.Draw(nowPainter, page, dpi);
        // Each painter is ended before its image is compared, so that no drawing is still pending.
        nowPainter.end();
        QPainter beforePainter(&before);
        drawAsBefore(beforePainter, page, dpi);
        beforePainter.end();
        // QImage compares by pixel content, so one differing pixel fails the page; the message
        // names the page by its texts.
        EXPECT_TRUE(now == before) << page.texts.join(QStringLiteral(" | ")).toStdString();
    }
}
