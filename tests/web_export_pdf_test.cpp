// The certificate PDFs of the web export as files: how a page looks against a stored
// reference rendering, the background JPEG carried over as it is, and what a crash in the
// middle of an export leaves behind.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "store/Errors.h"
#include "tests/support/FakeOutputHost.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfReadBack.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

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
        QImageWriter writer(projectDir + QStringLiteral("/Hintergrund.jpg"), "jpeg");
        writer.setQuality(85);
        ASSERT_TRUE(writer.write(drawnBackground()));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void setAthletes(int count)
    {
        std::vector<lbtest::ResultRow> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back({u("R1"), QStringLiteral("A%1").arg(i), u("Müller-Lüdenscheidt"), u("Jürgen"),
                            u("LG Lindenhain & Söhne"), u("10 km Straßenlauf"), u("M40"), u("0:41:07"),
                            QString::number(i), u("3"), u("Herbstlauf €"), u("Lindenhain"), u("18.10.2026")});
        host.resultsPath = lbtest::makeResultsFile(projectDir, rows);
    }

    QString runExport()
    {
        try {
            commands.RunCommand(TOutputCommands::TagWebExport);
        } catch (const ELorbeerblatt &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir dir;
    QString projectDir, exportDir;
    lbtest::MessageRecorder messages;
    TDataCore core;
    lbtest::FakeOutputHost host;
    TCommandGate gate;
    TOutputCommands commands {core, host, gate};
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

}   // namespace
