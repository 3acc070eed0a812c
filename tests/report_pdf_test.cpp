// PDF output read back with poppler and libqpdf: text positions and alignment, fonts, the
// memo's wrapping and clipping, the six information fields, the pictures, failures, and
// rendering on several threads at once.

#include "certificate/PdfDocumentInfo.h"
#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"
#include "store/Errors.h"
#include "tests/support/PdfReadBack.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// qpdf's headers read this macro, so it must stand before the first of them is included.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

using lbtest::runTool;

// A word of the document with the number of its page (from 1).
struct Word : lbtest::PdfWord
{
    // The struct has no constructor on purpose of use: wordsOf fills it as an aggregate, with the
    // base word first and then the page.
    int page;
};

std::vector<Word> wordsOf(const QString &pdf)
{
    std::vector<Word> words;
    int page = 0;
    for (const lbtest::PdfPageWords &onPage : lbtest::pdfWords(pdf)) {
        // Counted before the words are visited, so a page without words still takes its number and
        // later pages are not shifted.
        ++page;
        for (const lbtest::PdfWord &w : onPage)
            words.push_back({w, page});
    }
    return words;
}

// Looks for a whole word, case included, and returns the first hit. A missing word is reported as
// a test failure here but does not stop the test, so callers that use the result must check for
// null, while a bare call serves as a check by itself. The pointer leads into the vector passed in
// and is valid only as long as that vector.
const Word *find(const std::vector<Word> &words, const QString &text, int page = 1)
{
    for (const Word &w : words) {
        if (w.text == text && w.page == page)
            return &w;
    }
    ADD_FAILURE() << "word not found: " << text.toStdString() << " on page " << page;
    return nullptr;
}

// Positions and sizes are in inches and the font size in points. The height is fixed at 0.5 in;
// the memo test overrides it along with the kind.
RecordedItem textItem(const QString &parameter, double left, double top, double width, PrintJustify justify,
                      const QString &font = QStringLiteral("Arial"), int size = 20)
{
    RecordedItem item;
    item.kind = RecordedItem::Text;
    item.parameter = parameter;
    item.left = left;
    item.top = top;
    item.width = width;
    item.height = 0.5;
    item.fontName = font;
    item.fontSize = size;
    item.justify = justify;
    return item;
}

// Red grows from left to right and blue from top to bottom, each from 200 to at most 254, while
// green stays at 230. A mirrored, turned or shifted picture therefore shows other colours at the
// points compared later.
std::shared_ptr<const QImage> picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(200 + (x * 55) / width, 230, 200 + (y * 55) / height));
    return std::make_shared<const QImage>(image);
}

// A picture over the whole A4 sheet.
RecordedItem sheetBackground(std::shared_ptr<const QImage> image)
{
    // Left and top keep their defaults, and the size is A4 in inches, about 8.27 by 11.69.
    RecordedItem background;
    background.kind = RecordedItem::Bitmap;
    background.width = 21.0 / 2.54;
    background.height = 29.7 / 2.54;
    background.picture = std::move(image);
    return background;
}

constexpr double kPointsPerInch = 72.0;

// The first value of the first quantisation table of the first picture on page 1.
int firstLuminanceQuantiser(const QString &file)
{
    // Each way of not finding the value gives -1, which matches no expected quantiser, so the
    // comparison in the caller fails.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.readAll();
    QPDF pdf;
    // qpdf reads from this buffer without copying it. The byte array is declared before the QPDF
    // object and thus outlives it.
    pdf.processMemoryFile("x.pdf", bytes.constData(), size_t(bytes.size()));
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.empty())
        return -1;
    auto images = pages[0].getImages();
    if (images.size() != 1)
        return -1;
    // Raw means still encoded: for a picture stored as JPEG these bytes are the JPEG file itself.
    // Decoded data would have no quantisation tables left.
    auto data = images.begin()->second.getRawStreamData();
    const QByteArray jpeg(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
    // The length is given explicitly so that exactly the two marker bytes are searched for.
    const int dqt = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    // After the marker come two length bytes and one byte for precision and table number, so the
    // first table value is at offset 5. The cast to quint8 keeps values above 127 from turning
    // negative where char is signed.
    return dqt >= 0 && dqt + 5 < jpeg.size() ? int(quint8(jpeg[dqt + 5])) : -1;
}

}   // namespace

TEST(ReportPdf, TextsStandAtTheirBoxesLeftCentredOrRight)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    layout->items.push_back(textItem(QStringLiteral("L"), 1.0, 1.0, 4.0, PrintJustify::pjLeft));
    layout->items.push_back(textItem(QStringLiteral("C"), 1.0, 3.0, 4.0, PrintJustify::pjCenter));
    layout->items.push_back(textItem(QStringLiteral("R"), 1.0, 5.0, 4.0, PrintJustify::pjRight));
    // Wider than its box: drawn smaller, within its box, still centred.
    layout->items.push_back(textItem(QStringLiteral("W"), 3.0, 7.0, 0.5, PrintJustify::pjCenter));
    // The box is 6 in or 432 pt wide, far more than the text needs, so the width measured later
    // comes from the font and not from shrinking.
    RecordedItem bold =
        textItem(QStringLiteral("B"), 1.0, 9.0, 6.0, PrintJustify::pjLeft, QStringLiteral("Courier New"), 11);
    bold.bold = true;
    layout->items.push_back(bold);
    ReportDocument doc;
    // Texts belong to the layout's items by position: the first to "L", the last to "B". The two
    // lists must be kept in the same order.
    doc.pages.push_back({layout,
                         {QStringLiteral("Links"), QStringLiteral("Mitte"), QStringLiteral("Rechts"),
                          QStringLiteral("Überbreite"), QStringLiteral("Fettschrift")},
                         {}});
    const QString file = dir.filePath(QStringLiteral("texts.pdf"));
    PdfRenderer().Render(doc, file);

    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    // A4 is about 595.28 by 841.89 pt; the pattern accepts the height written as 841 or 842, with
    // or without decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))
                    .match(info)
                    .hasMatch())
        << info.toStdString();
    // The line end after the 1 keeps a count such as 10 from matching.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch());

    const auto words = wordsOf(file);
    // The boxes of L, C and R share these edges, 72 pt and 360 pt, so the centred word has its
    // middle at 216 pt.
    const double boxLeft = 1.0 * kPointsPerInch, boxRight = 5.0 * kPointsPerInch;
    if (const Word *w = find(words, QStringLiteral("Links"))) {
        EXPECT_NEAR(w->xMin, boxLeft, 2.0);
        EXPECT_NEAR(w->yMin, 1.0 * kPointsPerInch, 2.0);   // the line hangs from the box's top
        EXPECT_NEAR(w->yMax - w->yMin, 20 * 1.15, 3.0);    // 20 pt line height
    }
    if (const Word *w = find(words, QStringLiteral("Mitte"))) {
        EXPECT_NEAR((w->xMin + w->xMax) / 2, (boxLeft + boxRight) / 2, 1.0);
    }
    if (const Word *w = find(words, QStringLiteral("Rechts"))) {
        EXPECT_NEAR(w->xMax, boxRight, 2.0);
    }
    if (const Word *w = find(words, QStringLiteral("Überbreite"))) {
        // The narrow box runs from 216 to 252 pt with its middle at 234 pt. Checking both edges
        // shows that the text was shrunk to fit, and the middle shows that it was centred after
        // shrinking.
        EXPECT_GE(w->xMin, 3.0 * kPointsPerInch - 0.5);
        EXPECT_LE(w->xMax, 3.5 * kPointsPerInch + 0.5);
        EXPECT_NEAR((w->xMin + w->xMax) / 2, 3.25 * kPointsPerInch, 1.0);
    }
    if (const Word *w = find(words, QStringLiteral("Fettschrift"))) {
        // Courier: 11 letters of 0.6 em at 11 pt.
        EXPECT_NEAR(w->xMax - w->xMin, 11 * 0.6 * 11, 2.0);
    }

    // "Arial" and "Courier New" come out as their metric twins, embedded, in the wanted style.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {file});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationMono-Bold"))) << fonts.toStdString();
    // The first two lines of the listing are the headings and the dashes beneath them.
    for (const QString &line : fonts.split(QLatin1Char('\n')).mid(2)) {
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        if (cols.size() >= 8) {
            // Counted from the end because the font type may consist of several words and shifts
            // the columns after it. The last five are embedded, subset, unicode and the two
            // numbers of the object.
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        }
    }
}

TEST(ReportPdf, MemoWrapsWithinItsWidthAndIsClippedAtItsHeight)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    // The box reaches from 72 to 216 pt across and from 144 to 288 pt down. Courier letters at 11
    // pt are 6.6 pt wide, so 21 of them fit on a line.
    RecordedItem memo =
        textItem(QStringLiteral("M"), 1.0, 2.0, 2.0, PrintJustify::pjLeft, QStringLiteral("Courier New"), 11);
    memo.kind = RecordedItem::Memo;
    memo.height = 2.0;
    layout->items.push_back(memo);
    QStringList lines;
    // Two digits with a leading zero give Zeile01 to Zeile20, words of equal length that each fit
    // on one line.
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("Zeile%1").arg(i, 2, 10, QLatin1Char('0'));
    // A long paragraph that must wrap, then Windows line ends for the rest.
    const QString text = QStringLiteral("eins zwei drei vier fuenf sechs sieben acht neun zehn\r\n")
        + lines.join(QStringLiteral("\r\n"));
    ReportDocument doc;
    doc.pages.push_back({layout, {text}, {}});
    const QString file = dir.filePath(QStringLiteral("memo.pdf"));
    PdfRenderer().Render(doc, file);

    const auto words = wordsOf(file);
    double lastBottom = 0;
    for (const Word &w : words) {
        EXPECT_GE(w.xMin, 1.0 * kPointsPerInch - 1) << w.text.toStdString();
        EXPECT_LE(w.xMax, 3.0 * kPointsPerInch + 1) << w.text.toStdString();
        EXPECT_GE(w.yMin, 2.0 * kPointsPerInch - 1);
        // y grows downwards and yMin is a word's upper edge, so this ends up as the top of the
        // lowest line shown. The check below thus requires that line to start above the box's
        // lower edge at 288 pt.
        lastBottom = std::max(lastBottom, w.yMin);
    }
    EXPECT_LT(lastBottom, 4.0 * kPointsPerInch);
    // The first paragraph has 53 characters against 21 per line, so it takes three lines: up to
    // "vier", up to "sieben", and the rest with "zehn".
    const Word *first = find(words, QStringLiteral("eins"));
    const Word *tenth = find(words, QStringLiteral("zehn"));
    if (first && tenth) {
        // 10 pt is less than one line of 11 pt type but more than words on the same line differ.
        EXPECT_GT(tenth->yMin, first->yMin + 10);   // wrapped onto a later line
    }
    // 2 inches of 11 pt lines hold about 11 lines: the early ones are there, the last ones clipped.
    find(words, QStringLiteral("Zeile01"));
    // This loop would also pass on an empty list; the search for Zeile01 before it makes sure that
    // the memo was drawn at all.
    for (const Word &w : words) {
        EXPECT_NE(w.text, QStringLiteral("Zeile20"));
    }
}

TEST(ReportPdf, AllSixInformationFieldsAreWritten)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    layout->items.push_back(textItem(QStringLiteral("A"), 1, 1, 3, PrintJustify::pjLeft));
    ReportDocument doc;
    doc.pages.push_back({layout, {QStringLiteral("Text")}, {}});
    PdfRenderer renderer;
    // Four of the six fields are set here. Subject and author are not, so the values expected for
    // them below must come from the rendering side.
    renderer.Title = QStringLiteral("Urkunde001");
    renderer.Creator = QStringLiteral("Lorbeerblatt, Version 01.04 (2019-OCT-10; 18:56)");
    renderer.Producer = QStringLiteral("ID: X233F60B3");
    // The umlaut checks that text beyond ASCII survives the way into the file and back.
    renderer.KeyWords = QStringLiteral("Urkunde, Läufer");
    const QString file = dir.filePath(QStringLiteral("info.pdf"));
    renderer.Render(doc, file);

    const QString info = runTool(QStringLiteral("pdfinfo"), {file});
    // The spaces belong to the comparison: pdfinfo starts each value in the same column, so the
    // labels are padded to 17 characters.
    const QStringList expected = {
        QStringLiteral("Title:           Urkunde001"),
        QStringLiteral("Subject:         Ehrenblatt"),
        QStringLiteral("Keywords:        Urkunde, Läufer"),
        QStringLiteral("Author:          TAKTOR"),
        QStringLiteral("Creator:         Lorbeerblatt, Version 01.04 (2019-OCT-10; 18:56)"),
        QStringLiteral("Producer:        ID: X233F60B3"),
    };
    for (const QString &line : expected)
        EXPECT_TRUE(info.contains(line)) << line.toStdString() << "\n" << info.toStdString();
}

TEST(ReportPdf, ARepeatedBackgroundIsStoredOnceAsJpegAtTheWantedQualityAndResolution)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    // 3000 pixels over 8.27 in are about 363 dpi, and 4200 over 11.69 in about 359.
    const RecordedItem background = sheetBackground(picture(3000, 4200));   // finer than 300 dpi: resampled down
    layout->items.push_back(background);
    layout->items.push_back(textItem(QStringLiteral("N"), 1, 1, 3, PrintJustify::pjLeft));
    ReportDocument doc;
    // The three pages share one layout and so one image object, which is what lets the renderer
    // recognise the repetition. The empty first text fills the bitmap's place, so that the page's
    // word falls to the text item.
    for (int i = 0; i < 3; ++i)
        doc.pages.push_back({layout, {QString(), QStringLiteral("Seite%1").arg(i + 1)}, {}});
    const QString file = dir.filePath(QStringLiteral("bilder.pdf"));
    PdfRenderer().Render(doc, file);

    // pdfimages lists one entry per page that shows it, with the same object number.
    const QString list = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    // Drops the headings and the dashes, leaving one row per picture shown.
    const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 3) << list.toStdString();
    QSet<QString> objects;
    for (const QString &row : rows) {
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        // Must hold before the row is indexed, as the columns up to number 10 are read below.
        ASSERT_GE(cols.size(), 12);
        // 21 / 2.54 * 300 is 2480.3 and 29.7 / 2.54 * 300 is 3507.9; both are rounded up to whole
        // pixels.
        EXPECT_EQ(cols[3], QStringLiteral("2481")) << row.toStdString();   // 8.27 in at 300 dpi
        EXPECT_EQ(cols[4], QStringLiteral("3508")) << row.toStdString();
        EXPECT_EQ(cols[8], QStringLiteral("jpeg")) << row.toStdString();
        // Column 10 is the object number. Three rows that leave one entry in the set point to a
        // single stored picture.
        objects.insert(cols[10]);
    }
    EXPECT_EQ(objects.size(), 1);

    // The JPEG's first luminance quantiser tells the quality (libjpeg scaling): 3 at 90, 16 at 50.
    EXPECT_EQ(firstLuminanceQuantiser(file), 3);
    // libjpeg scales the table's base value 16: at quality 90 by 20 percent, (16 * 20 + 50) / 100
    // = 3, and at 50 by 100 percent, which leaves 16. Integer division also gives 3 at 91 and 92,
    // so the first check does not tell these apart from 90.
    PdfRenderer coarse;
    coarse.ImageQuality = 50;
    const QString coarseFile = dir.filePath(QStringLiteral("grob.pdf"));
    coarse.Render(doc, coarseFile);
    EXPECT_EQ(firstLuminanceQuantiser(coarseFile), 16);

    // And the picture is what the page shows: its colours at the sheet's corners and middle.
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), QStringLiteral("-f"),
             QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"), file,
             dir.filePath(QStringLiteral("seite"))});
    // pdftoppm appends the page number to the prefix and pads it to the digits of the page count.
    // With ten or more pages the name would be seite-03.png.
    QImage shown(dir.filePath(QStringLiteral("seite-3.png")));
    ASSERT_FALSE(shown.isNull());
    // The margin of 8 per channel absorbs losses from JPEG and scaling. The gradient differs by
    // about 50 between the two corner points, so a mirrored picture still fails.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8
            && std::abs(a.blue() - b.blue()) < 8;
    };
    const QImage &source = *background.picture;
    // Points are fractions of the width and height, which lets the 3000 pixel source be compared
    // with a page rendered at only about 165 pixels across. The outer points stay clear of the
    // border pixels.
    for (QPointF at : {QPointF(0.03, 0.03), QPointF(0.5, 0.6), QPointF(0.97, 0.97)}) {
        const QColor expected = source.pixelColor(int(at.x() * source.width()), int(at.y() * source.height()));
        const QColor actual = shown.pixelColor(int(at.x() * shown.width()), int(at.y() * shown.height()));
        EXPECT_TRUE(near(expected, actual)) << at.x() << "," << at.y() << ": " << actual.name().toStdString()
                                            << " instead of " << expected.name().toStdString();
    }
    // Each page must show its own text over the common background, so the word is looked up by
    // page number too.
    for (int i = 0; i < 3; ++i)
        find(wordsOf(file), QStringLiteral("Seite%1").arg(i + 1), i + 1);
}

TEST(ReportPdf, FailuresNameTheFileAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    layout->items.push_back(textItem(QStringLiteral("A"), 1, 1, 3, PrintJustify::pjLeft));
    ReportDocument doc;
    doc.pages.push_back({layout, {QStringLiteral("Neu")}, {}});

    // The folder "fehlt" is not created beforehand, so the file cannot be opened for writing.
    const QString missingFolder = dir.filePath(QStringLiteral("fehlt/Urkunde.pdf"));
    try {
        PdfRenderer().Render(doc, missingFolder);
        ADD_FAILURE() << "no error";
    } catch (const EReportError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Urkunde.pdf"))) << error.what();
    }
    EXPECT_THROW(PdfRenderer().Render(doc, QString()), EReportError);

    // A folder where the file should be: the error is raised, the folder stays, no temp file.
    const QString blocked = dir.filePath(QStringLiteral("belegt.pdf"));
    QDir(dir.path()).mkdir(QStringLiteral("belegt.pdf"));
    EXPECT_THROW(PdfRenderer().Render(doc, blocked), EReportError);
    // Hidden entries are included so that a temporary file with a leading dot would show up too.
    // The exact list also covers the earlier failures: neither the folder "fehlt" nor a partial
    // file may have appeared.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList {QStringLiteral("belegt.pdf")});

    // An existing file is replaced only by a complete one.
    const QString existing = dir.filePath(QStringLiteral("alt.pdf"));
    // The first call creates the file with the old text, the second has to write over it. Finding
    // the new word proves that the replacement took place and can be read.
    PdfRenderer().Render(doc, existing);
    doc.pages[0].texts = QStringList {QStringLiteral("Ersetzt")};
    PdfRenderer().Render(doc, existing);
    find(wordsOf(existing), QStringLiteral("Ersetzt"));
}

TEST(ReportPdf, RendersOnSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    auto layout = std::make_shared<RecordedLayout>();
    // Layout and picture are shared by all threads and only read, whereas each file gets its own
    // document and its own renderer.
    layout->items.push_back(sheetBackground(picture(600, 840)));
    layout->items.push_back(textItem(QStringLiteral("N"), 1, 1, 6, PrintJustify::pjCenter));

    constexpr int kThreads = 6, kFilesEach = 4;
    std::vector<QThread *> threads;
    // Atomic because several threads may count a failure at the same moment.
    std::atomic<int> errors {0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value, since the loop variable changes while threads are starting. The
        // rest is captured by reference, so the threads must be finished before this function's
        // locals go away.
        threads.push_back(QThread::create([&, t] {
            for (int f = 0; f < kFilesEach; ++f) {
                ReportDocument doc;
                // Thread and file number are part of both the text and the file name, so output
                // mixed up between threads is noticed. Without a space the text is read back as
                // one word.
                doc.pages.push_back({layout, {QString(), QStringLiteral("Athlet%1x%2").arg(t).arg(f)}, {}});
                try {
                    PdfRenderer().Render(doc, dir.filePath(QStringLiteral("%1_%2.pdf").arg(t).arg(f)));
                } catch (...) {
                    // An exception leaving the thread's function would end the whole program, so
                    // each one is caught and counted here and judged after the threads are done.
                    ++errors;
                }
            }
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        // A QThread must not be deleted while it runs, so wait comes first. It also ensures that
        // the 24 files are complete before they are read back.
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(errors.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        for (int f = 0; f < kFilesEach; ++f)
            find(wordsOf(dir.filePath(QStringLiteral("%1_%2.pdf").arg(t).arg(f))),
                 QStringLiteral("Athlet%1x%2").arg(t).arg(f));
}
