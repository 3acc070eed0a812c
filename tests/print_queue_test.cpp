// Printing through a real CUPS queue: the cups-pdf printer "Lorbeerblatt_PDF" that
// tools/start-print-queue.sh sets up writes each job as a PDF below /var/spool/cups-pdf.
// Certificates are printed without the preview, on the printer chosen by its name, and
// read back from what the queue produced: all three, or those before "Abbrechen".

#include "certificate/ReportComponents.h"
#include "certificate/ReportSystem.h"
#include "store/Errors.h"
#include "tests/support/PrintQueue.h"
#include "tests/support/RecordedPages.h"
#include "ui/ReportDevices.h"

#include <QFileInfo>
#include <QHash>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QString kQueue = lbtest::PdfQueue;
const QString kSpool = lbtest::PdfQueueSpool;
using lbtest::spoolFiles;

QString pdfText(const QString &file, const QStringList &extra = {})
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  extra + QStringList {QStringLiteral("-layout"), file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the scheduler says about the queue and its jobs, for the failure message.
std::string queueReport()
{
    QProcess lpstat;
    lpstat.setProcessChannelMode(QProcess::MergedChannels);
    lpstat.start(QStringLiteral("lpstat"),
                 {QStringLiteral("-l"), QStringLiteral("-p"), kQueue, QStringLiteral("-W"), QStringLiteral("all"),
                  QStringLiteral("-o"), kQueue});
    lpstat.waitForFinished(10000);
    return QString::fromLocal8Bit(lpstat.readAll()).toStdString();
}

class RecordingDevices : public ReportDevices
{
public:
    QStringList statusTexts;
    std::function<void(const QString &)> onStatus;   // after the window shows the text
    void Status(const QString &text, ReportSystem &system) override
    {
        statusTexts << text;
        ReportDevices::Status(text, system);
        if (onStatus)
            onStatus(text);
    }
};

// A report of one A4 page per athlete (a green background and the name in bold), run on
// the queue chosen by its name without the preview. Skips when there is no queue to use.
class PrintQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // tools/test.sh sets the queue up when it runs as root; then a missing scheduler is a
        // fault to report, not a reason to pass quietly.
        if (!lbtest::printSchedulerAnswers()) {
            if (geteuid() == 0)
                FAIL() << "no CUPS scheduler answers: tools/start-print-queue.sh did not start it";
            GTEST_SKIP() << "no CUPS scheduler answers; run tools/start-print-queue.sh as root";
        }
        ASSERT_FALSE(QPrinterInfo::printerInfo(kQueue).isNull())
            << "the CUPS scheduler runs, but the queue " << kQueue.toStdString()
            << " is missing: run tools/start-print-queue.sh as root";

        system.SetOutputDevices(&devices);
        page = report.AddPage(QStringLiteral("Page1"));
        auto *bitmap =
            static_cast<RaveBitmap *>(page->Add(std::make_unique<RaveBitmap>(QStringLiteral("BPBackground"))));
        QImage green(420, 594, QImage::Format_RGB32);
        green.fill(QColor(210, 240, 210));
        bitmap->Picture = std::make_shared<const QImage>(green);
        bitmap->Width = 21 / 2.54;
        bitmap->Height = 29.7 / 2.54;
        auto *name = static_cast<RaveText *>(
            page->Add(std::make_unique<RaveDataText>(QStringLiteral("DSp1"), QStringLiteral("Param.DSp1"))));
        name->Left = 1.0;
        name->Top = 2.0;
        name->Width = 6.0;
        name->FontSize = 22;
        name->Bold = true;
        // The name as the status bar shows it selects the printer; no dialog, no preview.
        ASSERT_TRUE(system.SelectPrinter(kQueue));
        EXPECT_EQ(system.PrinterName(), kQueue);
        before = spoolFiles();
    }

    // Waits for a new PDF of the queue, written completely, that shows the athlete; empty
    // when none came.
    QString waitForJobWith(const QString &athlete) const
    {
        return lbtest::waitForSpooledPdf(before,
                                         [&athlete](const QString &pdf) { return pdfText(pdf).contains(athlete); });
    }

    static int pageCount(const QString &pdf)
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(30000);
        return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)\\n"))
            .match(QString::fromUtf8(info.readAllStandardOutput()))
            .captured(1)
            .toInt();
    }

    // One page per athlete, the name in DSp1, straight to the printer.
    int print() { return devices.Print(lbtest::documentOf(*page, QStringLiteral("DSp1"), athletes), system); }

    RaveReport report {QStringLiteral("RpUrkundeA4")};
    RavePage *page = nullptr;
    ReportSystem system;
    RecordingDevices devices;
    QStringList athletes = {QStringLiteral("Anna Amsel"), QStringLiteral("Bernd Buntspecht"),
                            QStringLiteral("Carla Kranich")};
    QHash<QString, qint64> before;   // the spool folder's PDFs before the run
};

}   // namespace

TEST_F(PrintQueue, ThreeCertificatesReachTheNamedPrinter)
{
    print();
    EXPECT_TRUE(devices.statusTexts.contains(QStringLiteral("Drucke Seite 3")))
        << devices.statusTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(devices.statusTexts.last().isEmpty());

    const QString output = waitForJobWith(athletes[2]);
    ASSERT_FALSE(output.isEmpty()) << "the queue produced no PDF with the printed pages below " << kSpool.toStdString()
                                   << " within 120 s; the scheduler says:\n"
                                   << queueReport();
    // cups-pdf names the file after the print job.
    EXPECT_TRUE(QFileInfo(output).fileName().contains(QStringLiteral("Lorbeerblatt-Ausdruck"))) << output.toStdString();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {output});
    info.waitForFinished(30000);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")).match(infoText).hasMatch())
        << infoText.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Page size:\\s+59[45](\\.\\d+)? x 84[12](\\.\\d+)? pts"))
                    .match(infoText)
                    .hasMatch())
        << infoText.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(
            output, {QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"), QString::number(i + 1)});
        EXPECT_TRUE(text.contains(athletes[i])) << "page " << i + 1 << ": " << text.toStdString();
        for (int j = 0; j < 3; ++j) {
            if (j != i) {
                EXPECT_FALSE(text.contains(athletes[j])) << "page " << i + 1;
            }
        }
    }

    // Full sheet at 100 %: the name stands one inch from the sheet's left edge, its line
    // two inches from the top (the converted font's ascent differs a little from Qt's).
    QProcess bbox;
    bbox.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QStringLiteral("1"), output, QStringLiteral("-")});
    bbox.waitForFinished(30000);
    const auto word = QRegularExpression(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Anna</word>"))
                          .match(QString::fromUtf8(bbox.readAllStandardOutput()));
    ASSERT_TRUE(word.hasMatch());
    EXPECT_NEAR(word.captured(1).toDouble(), 72.0, 3.0);
    EXPECT_NEAR(word.captured(2).toDouble(), 144.0, 6.0);
}

// "Abbrechen" while the third of four pages goes to the printer: the two before it reach
// the printer as one job, the rest does not.
TEST_F(PrintQueue, AbbrechenSendsThePagesPrintedBefore)
{
    athletes << QStringLiteral("Dieter Dompfaff");
    devices.onStatus = [this](const QString &text) {
        if (text == QStringLiteral("Drucke Seite 3"))
            devices.StatusWindow()->CancelButton()->click();
    };
    EXPECT_EQ(print(), 2);   // the pages before the stop
    EXPECT_TRUE(devices.StatusWindow()->isHidden());

    const QString output = waitForJobWith(athletes[1]);
    ASSERT_FALSE(output.isEmpty()) << "the queue produced no PDF with the printed pages; the scheduler says:\n"
                                   << queueReport();
    EXPECT_EQ(pageCount(output), 2);
    const QString text = pdfText(output);
    EXPECT_TRUE(text.contains(athletes[0]));
    EXPECT_FALSE(text.contains(athletes[2]));
}
