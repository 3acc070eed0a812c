// Speed of the page output: recording a long run, writing one PDF with many pages, and
// writing one single-page PDF per athlete (as the web export does), all with the same
// full-sheet background picture (a baseline JPEG file) and ten texts per page. Prints pages
// per second, and the CPU time per single-page file when the files are laid out in batches
// of different sizes (1 is a document of its own per file: the fonts embedded every time).
//
//   ./build/bin/bench_report_pdf [pages]

#include "bench/BenchSupport.h"
#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <set>
#include <sys/resource.h>

namespace {

QImage background()
{
    // About 200 dpi on A4, with some structure so the JPEG is not trivially small.
    QImage image(1654, 2339, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(200 + (x % 50), 220 + (y % 30), 190 + ((x + y) % 60));
    }
    return image;
}

double threadCpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec))
        / 1000.0;
}

std::unique_ptr<RaveReport> makeReport(const QString &picture)
{
    auto report = std::make_unique<RaveReport>(QStringLiteral("RpUrkundeA4"));
    RavePage *page = report->AddPage(QStringLiteral("Page1"));
    page->BandLeft = 0.6 / 2.54;
    page->BandTop = 0.5 / 2.54;
    auto *bitmap = static_cast<RaveBitmap *>(page->Add(std::make_unique<RaveBitmap>(QStringLiteral("BPBackground"))));
    bitmap->LoadJpegFromFile(picture);
    bitmap->Left = -0.6 / 2.54;
    bitmap->Top = -0.5 / 2.54;
    bitmap->Width = 21 / 2.54;
    bitmap->Height = 29.7 / 2.54;
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("T%1").arg(i);
        std::unique_ptr<RaveText> text;
        if (i == 7)
            text = std::make_unique<RaveDataMemo>(name, QStringLiteral("Param.") + name);
        else
            text = std::make_unique<RaveDataText>(name, QStringLiteral("Param.") + name);
        text->Top = 0.5 + i * 0.9;
        text->Width = 7.5;
        text->Height = 2.0;
        text->FontSize = i == 0 ? 72 : 14;
        text->FontName = i == 7 ? QStringLiteral("Courier New") : QStringLiteral("Arial");
        text->FontJustify = i == 7 ? PrintJustify::pjLeft : PrintJustify::pjCenter;
        page->Add(std::move(text));
    }
    return report;
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    QGuiApplication app(argc, argv);
    const int pages = bench::countArgument(argc, argv, 1, 1000);
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("hintergrund.jpg"));
    if (!background().save(picture, "JPEG", 85)) {
        std::printf("the background cannot be written\n");
        return 1;
    }

    const std::unique_ptr<RaveReport> report = makeReport(picture);
    QElapsedTimer timer;
    timer.start();
    // Recording: one layout for all pages, the texts of each page.
    const auto layout = std::make_shared<const RecordedLayout>(report->Pages().front()->Layout());
    ReportDocument recorded;
    recorded.pages.reserve(size_t(pages));
    for (int p = 0; p < pages; ++p) {
        RecordedPage page;
        page.layout = layout;
        for (const RecordedItem &item : layout->items) {
            const int i = item.parameter.mid(1).toInt();
            page.texts << (item.kind == RecordedItem::Bitmap ? QString()
                               : i == 7 ? QStringLiteral("Platz: %1\r\nZeit: 0:41:%2\r\nAK: M40").arg(p + 1).arg(p % 60)
                                        : QStringLiteral("Text %1 für Seite %2").arg(i).arg(p + 1));
        }
        recorded.pages.push_back(std::move(page));
    }
    const double recordSeconds = timer.nsecsElapsed() / 1e9;
    std::set<const RecordedLayout *> layouts;
    for (const RecordedPage &page : recorded.pages)
        layouts.insert(page.layout.get());
    std::printf("record %d pages: %.3f s (%.0f pages/s), %zu layout(s) for all pages\n", pages, recordSeconds,
                pages / recordSeconds, layouts.size());

    PdfRenderer renderer;
    const QString many = dir.filePath(QStringLiteral("alle.pdf"));
    timer.restart();
    renderer.Render(recorded, many);
    const double manySeconds = timer.nsecsElapsed() / 1e9;
    std::printf("one PDF of %d pages: %.3f s (%.0f pages/s), %.1f MB\n", pages, manySeconds, pages / manySeconds,
                QFileInfo(many).size() / 1e6);

    const int singles = std::min(pages, 200);
    timer.restart();
    for (int i = 0; i < singles; ++i) {
        ReportDocument one;
        one.pages.push_back(recorded.pages[size_t(i)]);
        renderer.Render(one, dir.filePath(QStringLiteral("%1.pdf").arg(i)));
    }
    const double singleSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("%d single-page PDFs: %.3f s (%.0f files/s)\n", singles, singleSeconds, singles / singleSeconds);

    // The files of a web export laid out in batches, as bytes in memory, on this thread.
    std::vector<ReportDocument> documents {size_t(pages)};
    for (int i = 0; i < pages; ++i)
        documents[size_t(i)].pages.push_back(recorded.pages[size_t(i)]);
    std::printf("single-page files in batches (one thread, bytes in memory):\n");
    std::printf("  batch   CPU ms/file   KB/file\n");
    for (int batchSize : {1, 4, 16, 64, 256, pages}) {
        const int files = batchSize == 1 ? std::min(pages, 200) : pages;
        qint64 bytes = 0;
        const double before = threadCpuMs();
        for (int first = 0; first < files; first += batchSize) {
            std::vector<PdfRenderer::BatchDocument> batch;
            for (int i = first; i < std::min(files, first + batchSize); ++i)
                batch.push_back({&documents[size_t(i)], &renderer, QString()});
            PdfRenderer::RenderBatch(batch, [&bytes](size_t, QByteArray &&file) { bytes += file.size(); });
        }
        std::printf("  %5d   %11.3f   %7.1f\n", batchSize, (threadCpuMs() - before) / files,
                    double(bytes) / files / 1024.0);
    }
    return 0;
}
