// Texts in their boxes: the renderer draws them exactly as QPainter::drawText does with the
// font the fit chose (the renderer lays them out itself with the font objects it keeps), on a
// raster image and in a PDF page, and again the same from the layouts it keeps for the next pages.

#include "certificate/PageRenderer.h"
#include "certificate/PdfPageRecorder.h"
#include "certificate/TextFit.h"
#include "tests/support/Utf8.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Fonts and boxes are measured in design dots; the painter's scale turns them into dots of the
// target.
constexpr double D = PageRenderer::DesignDpi;

// The text item drawn with QPainter::drawText in the item's font at the fitted size.
void drawWithQt(QPainter &painter, const RecordedItem &item, const QString &text, const RecordedLayout &layout,
                double dpi)
{
    // Already in target dots, and used for the origin alone. After the translation and the scaling
    // below, the item's corner is (0, 0) and lengths are in design dots, so the fitted pixel size
    // holds for every resolution.
    const QRectF box = PageRenderer::ItemRect(item, dpi);
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(box.topLeft());
    painter.scale(dpi / D, dpi / D);
    painter.setPen(ColorFromWindows(item.fontColor));
    const TextFitting fit = TextFit::Fit(item, text, layout.paperWidth, layout.paperHeight);
    QFont font = PageRenderer::ItemFont(item);
    font.setPixelSize(fit.pixelSize);
    painter.setFont(font);
    const int align = (item.justify == PrintJustify::pjCenter      ? Qt::AlignHCenter
                           : item.justify == PrintJustify::pjRight ? Qt::AlignRight
                                                                   : Qt::AlignLeft)
        | Qt::AlignTop;
    // A memo wraps at words and is cut at its box; a text item is drawn on one line, or on the
    // lines the fit has broken it into, and is not clipped.
    if (item.kind == RecordedItem::Memo) {
        const QRectF designBox(0, 0, item.width * D, item.height * D);
        // The clip is set in design dots, after the scaling, and is intersected with a clip the
        // painter may already have. It stays the item's own box even when the text is laid out in
        // fit.area.
        painter.setClipRect(designBox, Qt::IntersectClip);
        // A Windows line end must count as one break, so the carriage return is taken out before
        // Qt lays the text out.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        painter.drawText(fit.fits ? designBox : fit.area, align | Qt::TextWordWrap, lines);
    } else if (fit.fits) {
        // The height of this rectangle does not matter: the text is aligned to the top and
        // TextDontClip lets it run over.
        painter.drawText(QRectF(0, 0, item.width * D, fit.pixelSize * 2.0),
                         align | Qt::TextSingleLine | Qt::TextDontClip, text);
    } else {
        // Line i is moved down by i line spacings: the first stays at the top of the area, the
        // second lies one spacing below it.
        for (int i = 0; i < fit.lines.size(); ++i)
            painter.drawText(fit.area.translated(0, i * fit.lineSpacing), align | Qt::TextSingleLine | Qt::TextDontClip,
                             fit.lines.at(i));
    }
    painter.restore();
}

QImage raster(const std::function<void(QPainter &)> &draw)
{
    // An A4 sheet at 100 dots per inch: 210 / 25.4 * 100 = 826.8 and 297 / 25.4 * 100 = 1169.3,
    // both rounded up. It is filled with white because a new QImage has undefined pixels.
    QImage image(827, 1170, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QByteArray pdfContent(const RecordedLayout &layout, const std::function<void(QPainter &)> &draw)
{
    PdfPageRecorder recorder;
    recorder.BeginPage(QSizeF(layout.paperWidth, layout.paperHeight), 300);
    {
        // The painter lives in its own block, so that painting has ended before the page is taken
        // from the recorder.
        QPainter painter(&recorder);
        draw(painter);
    }
    // Both ways of drawing go through the same recorder settings, so their content streams can be
    // compared byte for byte.
    return recorder.TakePage().content;
}

struct Case
{
    const char *name;
    RecordedItem::Kind kind;
    // Left and width are in millimetres but the height is in inches; the test converts the first
    // two alone.
    double leftMm, widthMm, heightInches;
    PrintJustify justify;
    int size;
    bool underline;
    const char *text;
};

}   // namespace

TEST(BoxedText, DrawsAsQtDrawsTheTextInItsBox)
{
    using K = RecordedItem::Kind;
    using J = PrintJustify;
    // The cases take the branches of the fit and of the drawing in turn: fitting, shrunk, broken
    // into lines, length variants, wrapped memos and boxes over an edge. The memo at 150 mm with a
    // width of 100 mm would reach 250 mm on a sheet 210 mm wide.
    const Case cases[] = {
        {"a name that fits", K::Text, 20, 170, 0.5, J::pjLeft, 28, false, "Maximilian Mustermann"},
        {"spaces and a tab around a centred text", K::Text, 20, 170, 0.5, J::pjCenter, 20, false,
         "  LG\tLindenhain   "},
        {"spaces around a right-aligned text", K::Text, 20, 170, 0.5, J::pjRight, 20, true, "  1. Platz  "},
        {"shrunk to its box", K::Text, 60, 40, 0.5, J::pjCenter, 28, false, "Sportgemeinschaft Lindenhain"},
        {"broken into two lines", K::Text, 150, 100, 0.5, J::pjRight, 28, false,
         "Turn- und Sportverein Grün-Weiß Lindenhain-Oberdorf 1898 e.V."},
        {"a right-to-left line", K::Text, 20, 170, 0.5, J::pjCenter, 28, false, "مرحبا بالعالم"},
        {"length variants: the first too wide", K::Text, 60, 30, 0.5, J::pjLeft, 20, false,
         "Sportgemeinschaft\u009cSG"},
        {"a memo wrapped and cut at its box", K::Memo, 60, 60, 0.6, J::pjRight, 16, false,
         "Altersklasse M35: erster Platz in der Wertung der Vereine und der Mannschaften, dazu ein langer Satz."},
        {"a memo's paragraphs", K::Memo, 30, 150, 2.0, J::pjCenter, 14, true,
         "Herzlichen Glückwunsch\r\nzum Lauf\r\n\r\nam Sonntag"},
        {"a memo off the sheet's edge", K::Memo, -10, 60, 2.0, J::pjLeft, 14, false,
         "Ein Text, der links über das Blatt hinausreicht und umbricht."},
        {"a memo past the sheet's edge, cut at the sheet's", K::Memo, 150, 100, 0.3, J::pjLeft, 10, false,
         "Altersklasse M35: erster Platz in der Wertung der Vereine und der Mannschaften, dazu ein langer Satz."},
        {"a right-to-left memo broken at spaces", K::Memo, 60, 40, 2.0, J::pjRight, 20, false,
         "שלום עולם זה טקסט ארוך מאוד שצריך לעטוף   על פני כמה שורות"},
        {"a right-to-left memo with spaces before its line ends", K::Memo, 60, 90, 2.0, J::pjRight, 20, false,
         "שלום   \nעולם  \r\nabc \n"},
        {"mixed directions underlined", K::Memo, 30, 150, 1.0, J::pjLeft, 20, true, "Lauf שלום 10 km مرحبا"},
    };
    // Fonts and layouts kept from one case are still there in the next, so one wrongly used again
    // would show up as a difference.
    PageRenderer renderer;   // one for all cases, as a run's pages share one
    for (const Case &c : cases) {
        // Adds the case's name to each failure below, which would otherwise not tell which row of
        // the table it came from.
        SCOPED_TRACE(c.name);
        auto layout = std::make_shared<RecordedLayout>();
        RecordedItem item;
        item.kind = c.kind;
        item.left = c.leftMm / 25.4;
        item.top = 100 / 25.4;
        item.width = c.widthMm / 25.4;
        item.height = c.heightInches;
        item.fontName = QStringLiteral("Arial");
        item.fontSize = c.size;
        item.fontColor = 0x203080;
        // Bold follows from the size: the cases with 20 and 28 are bold, those with 10, 14 and 16
        // are not.
        item.bold = c.size >= 20;
        item.underline = c.underline;
        item.justify = c.justify;
        layout->items.push_back(item);
        RecordedPage page;
        page.layout = layout;
        // One text for the one item of the layout; the two lists must match by index.
        page.texts = QStringList {lbtest::u(c.text)};

        const auto byQt = [&](QPainter &painter) { drawWithQt(painter, item, page.texts.at(0), *layout, 100); };
        const auto byRenderer = [&](QPainter &painter) { renderer.Draw(painter, page, 100); };
        const QImage expected = raster(byQt);
        EXPECT_TRUE(raster(byRenderer) == expected);
        // The same page again with the same renderer, so this drawing can come from what the first
        // one left behind.
        EXPECT_TRUE(raster(byRenderer) == expected) << "drawn again";
        const QByteArray expectedPdf = pdfContent(*layout, byQt);
        // The renderer has drawn this page on a raster image before, so what it kept there must
        // also give the right PDF content.
        EXPECT_EQ(pdfContent(*layout, byRenderer), expectedPdf);
    }
}

// A box that lies off the sheet has its text on the printable sheet, a memo's too.
TEST(BoxedText, AMemoOffTheSheetIsDrawnOnTheSheet)
{
    for (const RecordedItem::Kind kind : {RecordedItem::Text, RecordedItem::Memo}) {
        auto layout = std::make_shared<RecordedLayout>();
        RecordedItem item;
        item.kind = kind;
        // The sheet ends at 210 mm, so a box at 212 mm begins at dot 834.6 of an image 827 dots
        // wide. Drawn where the item says, nothing would be visible.
        item.left = 212 / 25.4;
        item.top = 100 / 25.4;
        item.width = 50 / 25.4;
        item.height = 1.0;
        item.fontName = QStringLiteral("Arial");
        item.fontSize = 20;
        layout->items.push_back(item);
        RecordedPage page;
        page.layout = layout;
        page.texts = QStringList {QStringLiteral("Zielzeit 0:41:07")};
        PageRenderer renderer;
        const QImage image = raster([&](QPainter &painter) { renderer.Draw(painter, page, 100); });
        // Grows to the smallest rectangle around all dark pixels; a null QRect united with another
        // gives that other one.
        QRect dark;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    dark |= QRect(x, y, 1, 1);
        EXPECT_FALSE(dark.isEmpty()) << int(kind);
        // 205 mm are 807.1 dots, so the text must end at least 5 mm before the right edge of the
        // sheet.
        EXPECT_LE(dark.right(), 205 / 25.4 * 100) << int(kind);
        // The top stays where the item puts it, 100 mm or 393.7 dots down; the text is moved
        // sideways, not up.
        EXPECT_GE(dark.top(), 100 / 25.4 * 100) << int(kind);
    }
}
