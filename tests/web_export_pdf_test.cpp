// The certificate PDFs of the web export as files: how a page looks against a stored
// reference rendering, the background JPEG carried over as it is, and what a crash in the
// middle of an export leaves behind.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "certificate/WebExport.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <csignal>

namespace {

using lbtest::readFile;
using lbtest::u;
using lbtest::writeFile;

const QByteArray TestPage =
    "<html>\r\n<h1>[Ehrenblatt]</h1>\r\n<!--[BlockRepeat]-->\r\n<h2>[BlockHeader]</h2>\r\n<!--[LineRepeat]-->\r\n"
    "<p>[NameVorname] [Urkunde]</p>\r\n<!--[/LineRepeat]-->\r\n</html>\r\n";

// A background with colour runs and sharp edges, so a misplaced or missing picture shows.
QImage drawnBackground()
{
    QImage image(620, 877, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 620, 877);
    gradient.setColorAt(0, QColor(222, 240, 214));
    gradient.setColorAt(1, QColor(150, 196, 140));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(40, 90, 40), 8));
    painter.drawRect(24, 24, 572, 829);
    painter.setBrush(QColor(200, 160, 60));
    painter.drawEllipse(QPointF(310, 720), 60, 60);
    return image;
}

class WebExportPdfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        projectDir = dir.filePath(QStringLiteral("Projekt"));
        exportDir = dir.filePath(QStringLiteral("Web/Export"));
        ASSERT_TRUE(QDir().mkpath(projectDir + QStringLiteral("/Kranzvorlage/index_htm_files")));
        writeFile(projectDir + QStringLiteral("/Kranzvorlage/index.htm"), TestPage);
        core.ProgramDir = lbtest::programDir();
        host.templatePath = lbtest::makeTemplateFile(projectDir, QStringLiteral("Hintergrund.jpg"));
        host.webOutDir = exportDir;
        host.showPreview = false;
        writeBackground(drawnBackground(), false);
    }

    void writeBackground(const QImage &image, bool progressive)
    {
        QImageWriter writer(projectDir + QStringLiteral("/Hintergrund.jpg"), "jpeg");
        writer.setQuality(85);
        writer.setProgressiveScanWrite(progressive);
        ASSERT_TRUE(writer.write(image));
    }

    QString pdfPath(const char *name) const { return exportDir + QStringLiteral("/PDF/") + u(name); }

    void setAthletes(int count, const QString &fileName = QStringLiteral("Results.abs"))
    {
        std::vector<lbtest::ResultRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({u("R1"), QStringLiteral("A%1").arg(i), u("Müller-Lüdenscheidt"), u("Jürgen"),
                            u("LG Lindenhain & Söhne"), u("10 km Straßenlauf"), u("M40"), u("0:41:07"),
                            QString::number(i), u("3"), u("Herbstlauf €"), u("Lindenhain"), u("18.10.2026")});
        host.resultsPath = lbtest::makeResultsFile(projectDir, rows, fileName);
    }

    QString runExport()
    {
        try {
            commands.RunCommand(OutputKind::WebExport);
        } catch (const ELorbeerblatt &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir dir;
    QString projectDir, exportDir;
    lbtest::MessageRecorder messages;
    DataCore core;
    lbtest::FakeOutputHost host;
    CommandGate gate;
    OutputCommands commands {core, host, gate};
};

// The page rendered at 100 dpi; a null image when pdftoppm fails.
QImage rendered(const QString &pdf, const QString &folder)
{
    lbtest::runTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     pdf, folder + QStringLiteral("/seite")});
    return QImage(folder + QStringLiteral("/seite.png")).convertToFormat(QImage::Format_RGB32);
}

TEST_F(WebExportPdfTest, ACertificateLooksLikeTheStoredReferencePage)
{
    setAthletes(1);
    ASSERT_EQ(runExport(), QString());
    ASSERT_EQ(messages.count(), 0) << messages.texts().join('|').toStdString();
    const QImage page = rendered(exportDir + QStringLiteral("/PDF/R1A1.pdf"), dir.path());
    ASSERT_FALSE(page.isNull());

    const QString referencePath = QStringLiteral(LB_TEST_SOURCE_DIR "/reference/certificate_100dpi.png");
    if (qEnvironmentVariableIsSet("LB_UPDATE_REFERENCE")) {
        // Run with LB_UPDATE_REFERENCE=1 after an intended change of the look.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(referencePath).path()));
        ASSERT_TRUE(page.save(referencePath, "PNG", 0));   // smallest file
        GTEST_SKIP() << "reference page written";
    }
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << referencePath.toStdString();
    ASSERT_EQ(page.size(), reference.size());

    // The picture's compression noise stays small everywhere; a text or picture out of place
    // changes whole strokes by far more.
    qint64 sum = 0, farOff = 0;
    for (int y = 0; y < page.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            sum += d;
            if (d > 64)
                ++farOff;
        }
    }
    const qint64 pixels = qint64(page.width()) * page.height();
    EXPECT_LT(double(sum) / pixels, 2.0) << "mean difference per pixel";
    EXPECT_LT(farOff, pixels / 2000) << farOff << " pixels far off";
}

// A PDF file read with libqpdf: one page, a sound cross-reference table (libqpdf warns when
// it has to rebuild it), and the raw bytes and colour space of the page's one picture.
struct PdfPicture
{
    QByteArray bytes;
    std::string colourSpace, filter;
};

PdfPicture pictureOfSinglePage(const QString &path)
{
    PdfPicture picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return picture;
    }
    const QByteArray bytes = file.readAll();
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("certificate.pdf", bytes.constData(), size_t(bytes.size()));
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    EXPECT_EQ(pages.size(), 1u) << path.toStdString();
    if (pages.empty())
        return picture;
    auto images = pages[0].getImages();
    EXPECT_EQ(images.size(), 1u) << path.toStdString();
    if (images.empty())
        return picture;
    QPDFObjectHandle image = images.begin()->second;
    const std::shared_ptr<Buffer> data = image.getRawStreamData();
    picture.bytes = QByteArray(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
    picture.colourSpace = image.getDict().getKey("/ColorSpace").unparse();
    picture.filter = image.getDict().getKey("/Filter").unparse();
    EXPECT_FALSE(pdf.anyWarnings()) << path.toStdString();
    return picture;
}

TEST_F(WebExportPdfTest, ABaselineJpegBackgroundIsStoredAsItsOwnBytes)
{
    QImage grey = drawnBackground().convertToFormat(QImage::Format_Grayscale8);
    const struct
    {
        const char *what;
        QImage image;
        bool progressive;
        bool asItIs;
        const char *colourSpace;
    } cases[] = {
        {"colour", drawnBackground(), false, true, "/DeviceRGB"},
        {"grey", grey, false, true, "/DeviceGray"},
        {"progressive", drawnBackground(), true, false, "/DeviceRGB"},
        // Finer than the sheet is drawn at 300 dpi: resampled down as before.
        {"finer than drawn", drawnBackground().scaled(2600, 3600), false, false, "/DeviceRGB"},
    };
    setAthletes(2);
    for (const auto &c : cases) {
        writeBackground(c.image, c.progressive);
        const QByteArray file = readFile(projectDir + QStringLiteral("/Hintergrund.jpg"));
        ASSERT_EQ(runExport(), QString()) << c.what;
        for (const char *name : {"R1A1.pdf", "R1A2.pdf"}) {
            const PdfPicture picture = pictureOfSinglePage(pdfPath(name));
            EXPECT_EQ(picture.bytes == file, c.asItIs) << c.what << " " << name;
            EXPECT_EQ(picture.filter, "/DCTDecode") << c.what;
            EXPECT_EQ(picture.colourSpace, c.colourSpace) << c.what;
        }
    }
}

// A crash after the PDFs are in place but before the page is: the export is killed there.
using WebExportPdfDeathTest = WebExportPdfTest;

TEST_F(WebExportPdfDeathTest, AnExportKilledBeforeItsPageLeavesTheOlderPageAndCompletePdfs)
{
    // The export runs in a child process that starts this test anew; it skips the set-up
    // and works in this process's folder, which the environment names for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *const folderVariable = "LB_KILLED_EXPORT_FOLDER";
    QByteArray olderPage;
    if (qEnvironmentVariableIsEmpty(folderVariable)) {
        setAthletes(2);
        ASSERT_EQ(runExport(), QString());
        olderPage = readFile(exportDir + QStringLiteral("/index.htm"));
        ASSERT_FALSE(olderPage.isEmpty());
        setAthletes(70, QStringLiteral("Mehr.abs"));   // more than one batch of PDFs
        qputenv(folderVariable, dir.path().toLocal8Bit());
    }
    const QString ownFolder = dir.path();
    EXPECT_EXIT(
        {
            const QString folder = qEnvironmentVariable(folderVariable);
            host.templatePath = folder + QStringLiteral("/Projekt/UTemplate001.abs");
            host.resultsPath = folder + QStringLiteral("/Projekt/Mehr.abs");
            host.webOutDir = folder + QStringLiteral("/Web/Export");
            WebExport::SetBeforePageHook([ownFolder] {
                // Nothing cleans up after a kill: the child's own folder and its private home
                // (a temporary folder of the test main) go first.
                QDir(ownFolder).removeRecursively();
                const QString home = qEnvironmentVariable("HOME");
                if (home.startsWith(QDir::tempPath() + QLatin1Char('/')))
                    QDir(home).removeRecursively();
                std::raise(SIGKILL);
            });
            runExport();
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(folderVariable);

    EXPECT_EQ(readFile(exportDir + QStringLiteral("/index.htm")), olderPage);
    const QStringList files = QDir(exportDir + QStringLiteral("/PDF"))
                                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(files.size(), 70) << files.join(' ').toStdString();
    for (const QString &name : files) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf"))) << name.toStdString();
        pictureOfSinglePage(exportDir + QStringLiteral("/PDF/") + name);
    }
    EXPECT_TRUE(lbtest::runTool(QStringLiteral("pdftotext"), {pdfPath("R1A70.pdf"), QStringLiteral("-")})
                    .contains(u("Müller-Lüdenscheidt")));
}

}   // namespace
