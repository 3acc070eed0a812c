// What fitting long texts to the sheet costs: the fit of every text of a certificate timed
// against the work it is part of, on the sample template with its background picture and
// athletes of whom every tenth has a name and club of 60 to 100 characters. Prints, per
// certificate, the fit alone and its share of one single-page PDF (as the web export writes
// them), of a page in a long PDF (as the print run writes it) and of drawing the page for the
// preview; then the cost of fitting name lines of 13, 300 and 1,200 characters (which should
// grow in proportion to the length); then the editor's overflow check over 5,000 athletes.
//
//   bench_text_fit [athletes]      (default 500)

#include "bench/BenchSupport.h"
#include "certificate/DraftPage.h"
#include "certificate/OverflowCheck.h"
#include "certificate/PageRenderer.h"
#include "certificate/PdfRenderer.h"
#include "certificate/PreviewAthletes.h"
#include "certificate/TextFit.h"
#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"
#include "store/TemplateStore.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Athlete i's values; every tenth has a long name and club.
QStringList athleteRow(int i)
{
    const bool longOne = i % 10 == 3;
    const QString name =
        longOne ? QStringLiteral("Schmidt-Wittgenstein-Hohenberg-%1").arg(i) : QStringLiteral("Brandt%1").arg(i);
    const QString vorname = longOne ? QStringLiteral("Maximilian-Alexander Konstantin") : QStringLiteral("Jonas");
    const QString verein = longOne ? QStringLiteral("Turn- und Sportverein Grün-Weiß Lindenhain-Oberdorf 1898 e.V.")
                                   : QStringLiteral("LG Lindenhain");
    return {QStringLiteral("R%1").arg(i % 3),
            QStringLiteral("A%1").arg(i),
            name,
            vorname,
            verein,
            i % 3 == 0 ? QStringLiteral("10 km Hauptlauf") : QStringLiteral("5 km Volkslauf"),
            QStringLiteral("M35"),
            QStringLiteral("0:%1:12").arg(30 + i % 29),
            QString::number(i + 1),
            QString::number(i % 40 + 1),
            QStringLiteral("Lindenhainer Herbstlauf"),
            QStringLiteral("Lindenhain"),
            QStringLiteral("18.10.2026")};
}

const char *const Columns[] = {"RaceID",   "AthleteID", "Name",    "Vorname",   "Verein", "Lauf", "AK",
                               "Leistung", "Platz",     "AKPlatz", "Wettkampf", "Ort",    "Datum"};

std::vector<RecordedPage> pagesFor(const DraftPage &draft, int athletes)
{
    QStringList names;
    for (const char *column : Columns)
        names << QString::fromLatin1(column);
    const auto columns = std::make_shared<const ResultColumns>(names);
    std::vector<RecordedPage> pages;
    for (int i = 0; i < athletes; ++i) {
        const ResultRow row {columns, athleteRow(i)};
        pages.push_back(draft.Page(&row));
    }
    return pages;
}

// Seconds for fitting every text of every page.
double fitSeconds(const std::vector<RecordedPage> &pages, int *shrunk, int *broken)
{
    TextFit::FontCache fonts;   // as a renderer keeps them
    QElapsedTimer timer;
    timer.start();
    for (const RecordedPage &page : pages) {
        const RecordedLayout &layout = *page.layout;
        for (size_t i = 0; i < layout.items.size(); ++i) {
            if (layout.items[i].kind == RecordedItem::Bitmap || page.texts.value(int(i)).isEmpty())
                continue;
            const TextFitting fit =
                TextFit::Fit(layout.items[i], page.texts.value(int(i)), layout.paperWidth, layout.paperHeight, &fonts);
            *shrunk += fit.shrunk() && !fit.broken();
            *broken += fit.broken();
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

void share(const char *what, double perCertificate, double fitPerCertificate)
{
    std::printf("%-38s %8.3f ms per certificate, the fit %5.2f %% of it\n", what, perCertificate * 1e3,
                100.0 * fitPerCertificate / perCertificate);
}

}   // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessChosen();
    QGuiApplication app(argc, argv);
    const int athletes = bench::countArgument(argc, argv, 10, 500);
    QTemporaryDir dir;
    if (!dir.isValid() || !bench::copySampleTemplate(dir.path())) {
        std::fprintf(stderr, "sample template not found beside the program: %s\n",
                     qPrintable(bench::sampleTemplatesDir()));
        return 1;
    }
    const QString templateFile = dir.filePath(QStringLiteral("UTemplate001.abs"));
    TemplateElements rows = ElementCatalogue();
    {
        ABSDatabase database(QStringLiteral("Bench"));
        database.SetDatabaseFileName(templateFile);
        ABSQuery query(database);
        if (!TemplateStore::Load(query, rows)) {
            std::fprintf(stderr, "the sample template cannot be read\n");
            return 1;
        }
    }
    DraftPage draft;
    draft.SetRows(rows, templateFile, QCoreApplication::applicationDirPath());
    const std::vector<RecordedPage> pages = pagesFor(draft, athletes);

    int shrunk = 0, broken = 0;
    fitSeconds(pages, &shrunk, &broken);   // fonts loaded once before timing
    shrunk = broken = 0;
    const double fit = fitSeconds(pages, &shrunk, &broken) / athletes;
    std::printf("sample template, %d athletes: %d texts drawn smaller, %d broken into two lines\n", athletes, shrunk,
                broken);
    std::printf("%-38s %8.3f ms per certificate\n", "fitting its ten texts", fit * 1e3);

    PdfRenderer renderer;
    const int singles = std::min(athletes, 200);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < singles; ++i) {
        ReportDocument one;
        one.pages.push_back(pages[size_t(i)]);
        renderer.Render(one, dir.filePath(QStringLiteral("%1.pdf").arg(i)));
    }
    share("one single-page PDF (web export)", timer.nsecsElapsed() / 1e9 / singles, fit);

    ReportDocument all;
    all.pages = pages;
    timer.restart();
    renderer.Render(all, dir.filePath(QStringLiteral("alle.pdf")));
    share("a page of one long PDF (print run)", timer.nsecsElapsed() / 1e9 / athletes, fit);

    QImage screen(794, 1123, QImage::Format_RGB32);   // A4 at 96 dpi
    PageRenderer preview;
    timer.restart();
    for (const RecordedPage &page : pages) {
        screen.fill(Qt::white);
        QPainter painter(&screen);
        preview.Draw(painter, page, 96);
    }
    share("drawing the page for the preview", timer.nsecsElapsed() / 1e9 / athletes, fit);

    // Name lines of growing length: words of eight letters and a space, on the name's element.
    const RecordedItem *nameItem = nullptr;
    for (const RecordedItem &item : pages.front().layout->items)
        if (item.kind == RecordedItem::Text && (!nameItem || item.fontSize > nameItem->fontSize))
            nameItem = &item;
    double perChar13 = 0;
    for (const int length : {13, 300, 1200}) {
        QString line;
        while (line.size() < length)
            line += QStringLiteral("Lindenha ");
        line.truncate(length);
        TextFit::FontCache fonts;
        TextFit::Fit(*nameItem, line, 21.0 / 2.54, 29.7 / 2.54, &fonts);
        const int rounds = length > 1000 ? 200 : 1000;
        timer.restart();
        for (int i = 0; i < rounds; ++i)
            TextFit::Fit(*nameItem, line, 21.0 / 2.54, 29.7 / 2.54, &fonts);
        const double each = timer.nsecsElapsed() / 1e9 / rounds;
        if (length == 13)
            perChar13 = each / 13;
        std::printf("name line of %4d characters: %8.3f ms per fit, %6.2f us per character (%.1f x that of 13)\n",
                    length, each * 1e3, each * 1e6 / length, perChar13 > 0 ? each / length / perChar13 : 0.0);
    }

    // The editor's warnings: the first check measures every element for every athlete, a
    // change on the card measures the changed element again.
    const QString results = dir.filePath(QStringLiteral("Results.abs"));
    const int checked = 5000;
    if (!bench::writeRaceRecords(results,
                                 "CREATE TABLE RaceRecords (RaceID VARCHAR(20), AthleteID VARCHAR(20), Name "
                                 "VARCHAR(60), Vorname VARCHAR(60), Verein VARCHAR(80), Lauf VARCHAR(60), AK "
                                 "VARCHAR(10), Leistung VARCHAR(20), Platz VARCHAR(10), AKPlatz VARCHAR(10), Wettkampf "
                                 "VARCHAR(80), Ort VARCHAR(60), Datum VARCHAR(10), TagDD VARCHAR(2), JahrYY "
                                 "VARCHAR(2));",
                                 checked, athleteRow)) {
        std::fprintf(stderr, "the results file cannot be written\n");
        return 1;
    }
    PreviewAthletes list;
    timer.restart();
    list.Read(results);
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    OverflowCheck check;
    timer.restart();
    check.Check(draft, list);
    const double firstSeconds = timer.nsecsElapsed() / 1e9;
    rows[ElDSp0].fontSize = QStringLiteral("26");
    draft.SetRows(rows, templateFile, QCoreApplication::applicationDirPath());
    timer.restart();
    check.Check(draft, list);
    const double againSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("editor, %d athletes: read %.0f ms, overflow check %.0f ms, after a change of one element %.0f ms "
                "(%d names smaller, %d broken)\n",
                list.Count(), readSeconds * 1e3, firstSeconds * 1e3, againSeconds * 1e3, check.Last()[ElDSp0].shrunk,
                check.Last()[ElDSp0].broken);
    return 0;
}
