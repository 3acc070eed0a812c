// Times the template editor on a copy of the shipped sample template and prints the figures:
// opening (load of both tables), one preview refresh (labels and the background picture read
// from disk), saving with "OK" (eleven probes and updates), and a burst of typing, which must
// reach the list in one write-back and redraw the preview at most once per 100 ms.
//   QT_QPA_PLATFORM=offscreen ./bench_editor [repetitions]

#include "bench/BenchSupport.h"
#include "certificate/DataCore.h"
#include "ui/TemplateEditor.h"
#include "ui/TemplateSketch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

struct Figures
{
    std::vector<double> ms;
    void add(qint64 ns) { ms.push_back(ns / 1e6); }
    QString text() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted)
            sum += v;
        return QStringLiteral("mean %1 ms, median %2 ms, max %3 ms")
            .arg(sum / sorted.size(), 0, 'f', 2)
            .arg(sorted[sorted.size() / 2], 0, 'f', 2)
            .arg(sorted.back(), 0, 'f', 2);
    }
};

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int repetitions = bench::countArgument(argc, argv, 1, 50);

    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("UTemplate001.abs"));
    if (!bench::copySampleTemplate(dir.path())) {
        out << "sample template not found beside the program: " << bench::sampleTemplatesDir() << "\n";
        return 1;
    }

    DataCore core;
    TemplateEditor form(core, [&] { return templateFile; });
    // The controls, found by name as a user finds them on the window.
    auto *preview = form.findChild<TemplateSketch *>(QStringLiteral("Sketch"));
    auto *list = form.findChild<QTableWidget *>(QStringLiteral("LVElements"));
    auto *contents = form.findChild<QLineEdit *>(QStringLiteral("EdContents"));
    auto *writeBack = form.findChild<QTimer *>(QStringLiteral("RefreshList"));
    if (!preview || !list || !contents || !writeBack) {
        out << "the editor lacks a control the benchmark uses\n";
        return 1;
    }

    Figures open, refresh, save;
    QElapsedTimer clock;
    for (int i = 0; i < repetitions; ++i) {
        clock.start();
        form.OpenEditor();
        open.add(clock.nsecsElapsed());
        if (!form.isVisible()) {
            out << "the editor did not open the sample template\n";
            return 1;
        }
        clock.start();
        preview->RefreshPreview();
        refresh.add(clock.nsecsElapsed());
        list->item(ElDSp0, 1)->setText(QStringLiteral("[Vorname] [Name] %1").arg(i));
        clock.start();
        form.BBOkClick();
        save.add(clock.nsecsElapsed());
    }

    // A burst of typing: one character every 20 ms for 1.5 s.
    form.OpenEditor();
    list->selectRow(ElDSp1);
    spin(250);
    int writeBacks = 0, refreshes = 0;
    QObject::connect(writeBack, &QTimer::timeout, [&] { ++writeBacks; });
    QObject::connect(&preview->RefreshTimer, &QTimer::timeout, [&] { ++refreshes; });
    contents->clear();
    writeBacks = 0;
    refreshes = 0;
    QElapsedTimer burst;
    burst.start();
    int typed = 0;
    while (burst.elapsed() < 1500) {
        contents->insert(QStringLiteral("x"));
        ++typed;
        spin(20);
    }
    const qint64 burstMs = burst.elapsed();
    const int writeBacksDuringBurst = writeBacks;
    spin(300);
    const bool arrived = form.Rows()[ElDSp1].contents == contents->text();

    out << "Template editor on the sample template, " << repetitions << " repetitions\n";
    out << "  opening (load):          " << open.text() << "\n";
    out << "  preview refresh:         " << refresh.text() << "\n";
    out << "  saving with OK:          " << save.text() << "\n";
    out << "  typing burst: " << typed << " changes in " << burstMs << " ms -> " << writeBacksDuringBurst
        << " write-backs during the burst, " << writeBacks << " in all, " << refreshes
        << " preview refreshes; text in the list afterwards: " << (arrived ? "yes" : "NO") << "\n";
    return arrived ? 0 : 1;
}
