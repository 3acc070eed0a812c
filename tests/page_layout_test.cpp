// The stored certificate report and the page a template lays out from it, on real template
// files and JPEG pictures.

#include "certificate/CertificateTemplate.h"
#include "certificate/ReportComponents.h"
#include "certificate/UrkundeReport.h"
#include "store/Errors.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the certificate layout at two levels: the stored report as it is built, and the items
// that a template file makes of it. The fixture puts a template database and folders for pictures
// into a temporary directory; a test changes rows with sql() or saves pictures, loads the template
// again with apply() and then looks up items with text() or background(). A change to the files
// does not show in laidOut until apply() has run. Eps, a millionth of an inch, is the tolerance
// for positions worked out from millimetres or centimetres.
constexpr double Eps = 1e-6;

// The file is written as JPEG whatever its extension, which the last test uses to put a JPEG under
// a .png name. A failed save is recorded, but the path is still returned and the test goes on.
QString savePicture(const QString &path, QColor colour, QSize size = QSize(42, 60))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, "JPEG"));
    return path;
}

// A laid-out item as its component on the report page saw it: relative to the band origin.
struct Box
{
    double Left, Top, Width, Height;
    QString FontName;
    int FontSize, FontColor;
    bool Bold, Italic, Underline;
    PrintJustify FontJustify;
    std::shared_ptr<const QImage> Picture;
};

// Recorded items are measured from the sheet's corner, so the region offset, turned from
// millimetres into inches, is taken off again. An item that starts at the sheet's left edge
// therefore has a negative Left. The values are listed in the order of Box's fields; a new field
// needs its place in both.
Box boxOf(const RecordedItem &item)
{
    return {item.left - UrkundeReport::RegionLeftMm / 25.4,
            item.top - UrkundeReport::RegionTopMm / 25.4,
            item.width,
            item.height,
            item.fontName,
            item.fontSize,
            item.fontColor,
            item.bold,
            item.italic,
            item.underline,
            item.justify,
            item.picture};
}

// Looks at the middle pixel only, which is enough for pictures of one colour. Without a picture
// the result is an invalid colour whose channels read 0, so it passes for neither the green nor
// the blue that the tests look for.
QColor pictureColour(const Box &bitmap)
{
    return bitmap.Picture ? bitmap.Picture->pixelColor(bitmap.Picture->width() / 2, bitmap.Picture->height() / 2)
                          : QColor();
}

// JPEG does not keep colours exactly, so each channel may be off by up to 11.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
        && std::abs(a.blue() - b.blue()) < 12;
}

class PageLayoutTest : public ::testing::Test
{
protected:
    // The folders have to exist before the template file is made in one of them. No picture is
    // created here, so each test decides which pictures can be found.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("program"));
        QDir(dir.path()).mkpath(QStringLiteral("project"));
        programDir = dir.filePath(QStringLiteral("program"));
        templateFile = lbtest::makeTemplateFile(dir.filePath(QStringLiteral("project")), QStringLiteral("Gruen.jpg"));
        laidOut.layOut();   // before a template is read: the stored report's design
    }

    void sql(const QString &statement) { lbtest::runSqlite(templateFile, statement); }

    // The assignment happens only when load() returns. If it throws, laidOut keeps the layout it
    // had before, which the test of the missing column relies on.
    void apply() { laidOut = CertificateTemplate::load(templateFile, programDir); }

    // itemElement runs parallel to the layout's items: entry i is the index into
    // ElementTable::Elements for item i, or negative for an item that is not one of them. An
    // unknown name fails the test but does not stop it, as the caller then gets a box of zeros.
    Box text(const char *name)
    {
        for (size_t i = 0; i < laidOut.itemElement.size(); ++i) {
            const int element = laidOut.itemElement[i];
            if (element >= 0 && QLatin1String(ElementTable::Elements[size_t(element)].name) == QLatin1String(name))
                return boxOf(laidOut.layout->items[i]);
        }
        ADD_FAILURE() << name;
        return {};
    }

    // Relies on the background being the first item of the layout.
    Box background() { return boxOf(laidOut.layout->items.at(0)); }

    QString programPicture() const { return dir.filePath(QStringLiteral("program/UrkundeLeer.jpg")); }
    QString projectPicture(const QString &name) const { return dir.filePath(QStringLiteral("project/") + name); }

    // Googletest makes a new fixture for each test, so each one has its own directory, and changes
    // to the template or pictures do not reach the next test.
    QTemporaryDir dir;
    QString programDir, templateFile;
    CertificateTemplate laidOut;
};

TEST(UrkundeReport, HoldsTheStoredPageWithItsDesign)
{
    const std::unique_ptr<RaveReport> report = UrkundeReport::Make();
    EXPECT_EQ(report->Name(), QStringLiteral("RpUrkundeA4"));
    RavePage *page = report->FindPage(QStringLiteral("page1"));
    ASSERT_NE(page, nullptr);
    // Page measures are in inches: the band starts 6 mm from the left, 6 / 25.4 = 0.2362, and 5 mm
    // from the top.
    EXPECT_NEAR(page->BandLeft, 6.0 / 25.4, Eps);
    EXPECT_NEAR(page->BandTop, 5.0 / 25.4, Eps);
    EXPECT_NEAR(page->PaperWidth, 210.0 / 25.4, Eps);
    EXPECT_NEAR(page->PaperHeight, 297.0 / 25.4, Eps);

    // The rows stand in the order of the page's components, because the loop below pairs them by
    // index. A text added to the report needs its row at the same place.
    const struct
    {
        const char *name, *field, *font;
        int size;
        bool bold;
        PrintJustify justify;
        int colour;
        bool memo;
    } design[] = {
        {"DSp1", "Param.DSp1", "Arial", 22, true, PrintJustify::pjCenter, 0, false},
        {"DTEvent", "Param.PDTEvent", "Arial", 20, true, PrintJustify::pjCenter, 0x800000, false},
        {"DTSubEvent", "Param.PDTSubEvent", "Arial", 14, true, PrintJustify::pjCenter, 0x800000, false},
        {"DSp0", "Param.DSp0", "Arial", 14, false, PrintJustify::pjCenter, 0, false},
        {"DSp2", "Param.DSp2", "Arial", 14, false, PrintJustify::pjCenter, 0, false},
        {"DSp3", "Param.DSp3", "Arial", 20, false, PrintJustify::pjCenter, 0, false},
        {"DMResults", "Param.DMResults", "Courier New", 11, true, PrintJustify::pjLeft, 0, true},
        {"DTFooterL", "Param.DTFooterL", "Arial", 12, false, PrintJustify::pjLeft, 0, false},
        {"DTFooterR", "Param.DTFooterR", "Arial", 12, false, PrintJustify::pjRight, 0, false},
        {"DTUrkunde", "Param.DTUrkunde", "Arial", 72, true, PrintJustify::pjCenter, 0x800000, false},
    };
    // Ten texts and two others make 12 components: the background at 0, the texts at 1 to 10 and
    // the QR code at the end. A wrong count has to stop the test here, since the indexes below
    // depend on it.
    const auto &components = page->Components();
    // The background, the ten texts and the QR code, which has no box until a template places it.
    ASSERT_EQ(components.size(), std::size(design) + 2);
    EXPECT_NE(dynamic_cast<RaveBitmap *>(components[0].get()), nullptr);
    auto *qr = dynamic_cast<RaveQrCode *>(components.back().get());
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(qr->DataField, QStringLiteral("Param.QR"));
    EXPECT_EQ(qr->Width, 0.0);
    EXPECT_EQ(components[0]->Name(), QStringLiteral("BPBackground"));
    // The background takes index 0, so design[0], DSp1, is compared with components[1].
    for (size_t i = 0; i < std::size(design); ++i) {
        const auto &d = design[i];
        auto *t = dynamic_cast<RaveText *>(components[i + 1].get());
        ASSERT_NE(t, nullptr) << d.name;
        EXPECT_EQ(t->Name(), QString::fromLatin1(d.name));
        EXPECT_EQ(t->DataField, QString::fromLatin1(d.field)) << d.name;
        EXPECT_EQ(t->FontName, QString::fromLatin1(d.font)) << d.name;
        EXPECT_EQ(t->FontSize, d.size) << d.name;
        EXPECT_EQ(t->Bold, d.bold) << d.name;
        EXPECT_FALSE(t->Italic || t->Underline) << d.name;
        EXPECT_EQ(t->FontJustify, d.justify) << d.name;
        EXPECT_EQ(t->FontColor, d.colour) << d.name;
        EXPECT_EQ(t->IsMemo(), d.memo) << d.name;
        // The memo is a RaveText but no RaveDataText; for the other nine texts the cast has to
        // succeed.
        EXPECT_EQ(dynamic_cast<RaveDataText *>(t) != nullptr, !d.memo) << d.name;
        EXPECT_GT(t->Height, 0.0) << d.name;
    }
    EXPECT_NEAR(page->FindComponent(QStringLiteral("DMResults"))->Height, 2.0, Eps);
}

TEST_F(PageLayoutTest, DefaultTitleElementLandsWhereTheTemplateSays)
{
    apply();
    const Box title = text("DTUrkunde");
    EXPECT_NEAR(title.Left, 0.0, Eps);
    EXPECT_NEAR(title.Top, 2.047244, Eps);
    EXPECT_NEAR(title.Width, 8.267717, Eps);
    EXPECT_EQ(title.FontName, QStringLiteral("Arial"));
    // The design has 72 here and no italics, so size and style show that the values come from the
    // template.
    EXPECT_EQ(title.FontSize, 96);
    EXPECT_EQ(title.FontColor, 6790488);
    EXPECT_TRUE(title.Bold);
    EXPECT_TRUE(title.Italic);
    EXPECT_FALSE(title.Underline);
    EXPECT_EQ(title.FontJustify, PrintJustify::pjCenter);
    // The height is not the designed one but follows from the template's font size.
    EXPECT_NEAR(title.Height, UrkundeReport::TextHeightInches(96), Eps);

    // The right footer is designed right-aligned; the template aligns left or centred only.
    const Box footer = text("DTFooterR");
    EXPECT_EQ(footer.FontJustify, PrintJustify::pjLeft);
    EXPECT_NEAR(footer.Left, 13.5 / 2.54, Eps);
    // The template counts from the sheet's top in centimetres here, and 0.8 cm is taken off: 28.2
    // - 0.8 = 27.4 cm.
    EXPECT_NEAR(footer.Top, (28.2 - 0.8) / 2.54, Eps);
    EXPECT_NEAR(footer.Width, 12.0 / 2.54, Eps);

    const Box memo = text("DMResults");
    EXPECT_EQ(memo.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(memo.FontSize, 16);
    EXPECT_NEAR(memo.Height, 2.0, Eps);   // the memo keeps its designed height
    EXPECT_FALSE(memo.Bold);
}

TEST_F(PageLayoutTest, PositionsAndTheWidthRule)
{
    // Inputs are millimetres as the database holds them, results are inches. 8 mm are taken off
    // PosY, so 60 gives (60 - 8) / 25.4 = 2.047244 and 0 gives -8 / 25.4 = -0.314961. PosX is only
    // converted: 12.5 / 25.4 = 0.492126.
    const struct
    {
        const char *x, *y, *w;
        double left, top, width;
    } cases[] = {
        {"0", "60", "210", 0.0, 2.047244, 8.267717},
        {"0", "60", "0", 0.0, 2.047244, 8.267717},             // full sheet width
        {"20", "8", "0", 0.787402, 0.0, 7.957716},             // (21 - L) / 2.54, L in inches
        {"20", "100", "0.05", 0.787402, 3.622047, 7.957716},   // below 0.1 mm counts as 0
        {"0", "0", "0.1", 0.0, -0.314961, 0.01 / 2.54},
        {"12.5", "-3", "33.3", 0.492126, -0.433071, 1.311024},
    };
    // Each case sets all three columns of the same row, so nothing is left over from the case
    // before.
    for (const auto &c : cases) {
        sql(QStringLiteral("UPDATE Textfields SET PosX = '%1', PosY = '%2', Width = '%3' WHERE Element = 'DSp2';")
                .arg(QString::fromLatin1(c.x), QString::fromLatin1(c.y), QString::fromLatin1(c.w)));
        apply();
        const Box t = text("DSp2");
        EXPECT_NEAR(t.Left, c.left, Eps) << c.x << " " << c.w;
        EXPECT_NEAR(t.Top, c.top, Eps) << c.y;
        EXPECT_NEAR(t.Width, c.width, Eps) << c.x << " " << c.w;
    }
}

TEST_F(PageLayoutTest, StyleFlagsCountOnlyWhenExactlyY)
{
    // Either letter case of a single Y counts, but neither a longer word that starts with it nor
    // an empty value does.
    const struct
    {
        const char *flag;
        bool set;
    } cases[] = {
        {"Y", true}, {"y", true}, {"Yes", false}, {"J", false}, {"", false}, {"N", false},
    };
    for (const auto &c : cases) {
        const QString v = QString::fromLatin1(c.flag);
        // One arg() call fills all four places of %1. DSp0 is designed centred, so a left-aligned
        // result shows that an unset flag overrides the design.
        sql(QStringLiteral("UPDATE Textfields SET Zentriert = '%1', Fett = '%1', Kursiv = '%1', Unterstrichen = '%1' "
                           "WHERE Element = 'DSp0';")
                .arg(v));
        apply();
        const Box t = text("DSp0");
        EXPECT_EQ(t.FontJustify, c.set ? PrintJustify::pjCenter : PrintJustify::pjLeft) << c.flag;
        EXPECT_EQ(t.Bold, c.set) << c.flag;
        EXPECT_EQ(t.Italic, c.set) << c.flag;
        EXPECT_EQ(t.Underline, c.set) << c.flag;
    }
}

TEST_F(PageLayoutTest, MissingRowsLeaveTheirComponentsAsTheyWere)
{
    // Taken from the layout that SetUp made without a template. The comparisons below are exact,
    // as an untouched component has to give the very same numbers.
    const Box before = text("DSp3");
    sql(QStringLiteral("DELETE FROM Textfields WHERE Element = 'DSp3';"));
    apply();
    const Box after = text("DSp3");
    EXPECT_EQ(after.Left, before.Left);
    EXPECT_EQ(after.Width, before.Width);
    EXPECT_EQ(after.FontSize, before.FontSize);
    EXPECT_EQ(after.FontJustify, before.FontJustify);
    EXPECT_EQ(text("DSp1").FontSize, 22);   // the others are laid out (template: 22 as well)
    // No text is italic in the design, so this one, unlike the size, proves that DSp1's row was
    // read.
    EXPECT_TRUE(text("DSp1").Italic);
}

TEST_F(PageLayoutTest, MissingColumnRaisesAndLaysNothingOut)
{
    // The moved title makes a partial layout visible: had its row been applied, Left would be 30 /
    // 25.4 = 1.18 instead of 0.
    sql(QStringLiteral("UPDATE Textfields SET PosX = '30' WHERE Element = 'DTUrkunde';"
                       "ALTER TABLE Textfields DROP COLUMN Farbe;"));
    EXPECT_THROW(apply(), EABSError);
    const Box title = text("DTUrkunde");   // the design stays: no template was read
    EXPECT_NEAR(title.Left, 0.0, Eps);
    EXPECT_EQ(title.FontSize, 72);
}

TEST_F(PageLayoutTest, BackgroundCoversTheSheetFromTheTemplateFolder)
{
    // The two colours tell the folders apart: green means the template's own folder was searched
    // first.
    savePicture(projectPicture(QStringLiteral("Gruen.jpg")), Qt::green);
    savePicture(programPicture(), Qt::white);
    apply();
    const Box bitmap = background();
    // The band starts 6 mm and 5 mm inside the sheet, so a picture over the whole sheet begins at
    // -0.6 cm and -0.5 cm.
    EXPECT_NEAR(bitmap.Left, -0.6 / 2.54, Eps);
    EXPECT_NEAR(bitmap.Top, -0.5 / 2.54, Eps);
    EXPECT_NEAR(bitmap.Width, 21.0 / 2.54, Eps);
    EXPECT_NEAR(bitmap.Height, 29.7 / 2.54, Eps);
    EXPECT_TRUE(near(pictureColour(bitmap), Qt::green));
}

TEST_F(PageLayoutTest, BackgroundFallsBackToTheProgramPicture)
{
    // The project folder stays without a picture, so blue can only come from the program folder.
    savePicture(programPicture(), Qt::blue);
    const char *cases[] = {
        "UPDATE Template SET BackgroundFile = 'Fehlt.jpg';",   // no such file
        "UPDATE Template SET BackgroundFile = '';",            // the template folder itself
        "UPDATE Template SET BackgroundFile = NULL;",
    };
    for (const char *statement : cases) {
        sql(QString::fromLatin1(statement));
        apply();
        EXPECT_TRUE(near(pictureColour(background()), Qt::blue)) << statement;
    }
}

TEST_F(PageLayoutTest, BackgroundIsNoneWhenNoFileIsLeft)
{
    // Not the picture of an earlier run, which may be another template's.
    const QString green = savePicture(projectPicture(QStringLiteral("Gruen.jpg")), Qt::green);
    // The first load has to show green, or the missing picture at the end would prove nothing
    // about a leftover.
    apply();
    ASSERT_TRUE(near(pictureColour(background()), Qt::green));
    QFile::remove(green);   // and no UrkundeLeer.jpg in the program folder
    apply();
    EXPECT_FALSE(background().Picture);
}

TEST_F(PageLayoutTest, PictureThatIsNoJpegRaises)
{
    QFile bad(projectPicture(QStringLiteral("Gruen.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("kein Bild");
    // Closed before loading, so that the bytes are in the file. A file that exists but cannot be
    // decoded raises, while a missing one just leaves no background.
    bad.close();
    // Decoded as JPEG whatever its name: a PNG under the name is no picture either.
    EXPECT_THROW(apply(), EReportError);

    QImage png(10, 10, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(projectPicture(QStringLiteral("Gruen.jpg")), "PNG"));
    EXPECT_THROW(apply(), EReportError);

    // A JPEG under another extension is read.
    savePicture(projectPicture(QStringLiteral("bild.png")), Qt::green);
    sql(QStringLiteral("UPDATE Template SET BackgroundFile = 'bild.png';"));
    apply();
    EXPECT_TRUE(near(pictureColour(background()), Qt::green));
}

}   // namespace
