#include "certificate/WebExport.h"

#include "certificate/CertificatePage.h"
#include "certificate/CheckPage.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/ExportFolder.h"
#include "certificate/OutputHost.h"
#include "certificate/PdfFileNames.h"
#include "certificate/PdfRenderer.h"
#include "certificate/PdfWorkerPool.h"
#include "certificate/ReportSystem.h"
#include "certificate/WebPage.h"
#include "store/Errors.h"
#include "store/FileCopy.h"
#include "store/WriteErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <cerrno>
#include <deque>
#include <memory>

namespace WebExport {

namespace {

// The status window of the export with its "Abbrechen": shows how far the export is (at
// most every 50 ms, handling the window's events then) and hides when the export ends.
class ExportStatus
{
public:
    ExportStatus(ReportSystem &system, int total) : m_system(system), m_total(total) { m_sinceShown.start(); }
    ~ExportStatus()
    {
        if (m_shown && m_system.OutputDevices())
            m_system.OutputDevices()->Status(QString(), m_system);
    }

    void Show(int current)
    {
        ReportOutputDevices *devices = m_system.OutputDevices();
        if (!devices || (m_shown && m_sinceShown.elapsed() < 50))
            return;
        devices->Status(QStringLiteral("Erzeuge Urkunde %1 von %2").arg(current).arg(m_total), m_system);
        m_shown = true;
        QCoreApplication::processEvents();
        m_sinceShown.restart();
    }

    // Whether "Abbrechen" was pressed; the certificates done are finished then.
    bool Cancelled() const
    {
        const ReportOutputDevices *devices = m_system.OutputDevices();
        return devices && devices->CancelRequested();
    }

private:
    ReportSystem &m_system;
    int m_total;
    bool m_shown = false;
    QElapsedTimer m_sinceShown;
};

std::function<void()> &beforePageHook()
{
    static std::function<void()> hook;
    return hook;
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

void createFolder(const QString &path)
{
    errno = 0;
    if (!QDir().mkpath(path)) {
        const QString shown = QDir::toNativeSeparators(path);
        throw ELorbeerblatt(errno == 0 ? QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown)
                                       : QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2")
                                             .arg(shown, WriteErrors::ReasonForErrno(errno)));
    }
}

QString field(const ResultRow &row, const char *name)
{
    return row.value(QString::fromLatin1(name));
}

// Removes the temporary PDFs that an export killed before it could put them in place left in
// the PDF folder. Only names this program writes are touched; other files there stay.
void removeLeftoverTemporaries(const QString &pdfDir)
{
    QDir dir(pdfDir);
    const QStringList names =
        dir.entryList({QStringLiteral("*.pdf.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names)
        if (PdfFileNames::IsTemporaryName(name))
            dir.remove(name);   // one that stays is harmless: it is written over or ignored
}

void writePage(const QString &path, const QByteArray &bytes)
{
    // Written beside the old page and renamed over it: a failed export leaves the old one whole.
    const QString reason = WriteErrors::WriteWhole(path, bytes);
    if (!reason.isEmpty())
        throw ELorbeerblatt(QStringLiteral("Die Seite \"%1\" kann nicht geschrieben werden: %2")
                                .arg(QDir::toNativeSeparators(path), reason));
}

}   // namespace

void SetBeforePageHook(std::function<void()> hook)
{
    beforePageHook() = std::move(hook);
}

Outcome Run(const Input &input, OutputHost &host, ReportSystem &system)
{
    QElapsedTimer elapsed;
    elapsed.start();
    if (host.WebOutDir().trimmed().isEmpty()) {
        throw ELorbeerblatt(QStringLiteral("Es ist kein Ordner für den Web-Export eingestellt.\n"
                                           "Es wurde nichts exportiert."));
    }
    const QString exportDir = withSeparator(host.WebOutDir());
    const QString webTemplateDir =
        withSeparator(QFileInfo(input.certificate.file).absolutePath()) + QStringLiteral("Kranzvorlage/");

    // The web template's lines, and the bytes of the page this export writes.
    QStringList t = WebPage::ReadTemplate(webTemplateDir + QStringLiteral("index.htm"));
    QByteArray pageBytes;
    // A page without its markers cannot be built: say so before anything is written.
    const QString missing = WebPage::MissingMarker(t);
    if (!missing.isEmpty()) {
        throw ELorbeerblatt(missing);
    }
    // An export into the web template's own folder would write the page over the template.
    const QString templatePage = QFileInfo(webTemplateDir + QStringLiteral("index.htm")).canonicalFilePath();
    if (QFileInfo(exportDir + QStringLiteral("index.htm")).canonicalFilePath() == templatePage) {
        throw ELorbeerblatt(QStringLiteral("Der Ordner für den Web-Export ist der Ordner der Web-Vorlage \"%1\".\n"
                                           "Die Vorlage würde überschrieben; es wurde nichts exportiert.\n"
                                           "Bitte in der Konfiguration einen anderen Ordner einstellen.")
                                .arg(QDir::toNativeSeparators(QFileInfo(templatePage).absolutePath())));
    }

    // Into a new folder: written beside it and put in place at the end, or nothing stays.
    ExportFolder exportFolder(exportDir);
    const QString &workDir = exportFolder.WorkDir();
    createFolder(workDir + QStringLiteral("index_htm_files"));
    // Without its companion files the page still lists every certificate: the export goes on.
    FileCopy::Copy(webTemplateDir + QStringLiteral("index_htm_files/*.*"), workDir + QStringLiteral("index_htm_files"),
                   FileCopy::Collision::Replace, {}, [&](const QString &text) { host.ShowCopyProblem(text); });
    const QString pdfDir = workDir + QStringLiteral("PDF/");
    createFolder(pdfDir);
    removeLeftoverTemporaries(pdfDir);

    // The number of athletes of each race (by its exact name), for the race parts.
    QHash<QString, int> raceSizes;
    for (const ResultRow &row : input.rows)
        ++raceSizes[field(row, "Lauf")];
    WebPage::PageBuilder page(t, pageBytes);
    page.BeginPage(input.rows.empty() ? QString() : field(input.rows.front(), "Wettkampf"));
    // The check page, when the web template has one and the project can make codes.
    const QByteArray &secret = input.certificate.extras.Secret();
    CheckPage check;
    if (!secret.isEmpty() && QFileInfo::exists(webTemplateDir + CheckPage::FileName))
        check.SetTemplate(WebPage::ReadTemplate(webTemplateDir + CheckPage::FileName));

    const int total = int(input.inRun.size());
    ExportStatus status(system, total);
    Outcome outcome;
    // What a worker makes for an athlete besides the PDF: the page's entry and lines.
    struct Athlete
    {
        WebPage::AthleteEntry entry;
        QByteArray lines;     // on the page as written
        QString checkEntry;   // on the check page, when there is one
        bool vanished = false;
    };
    // Athletes whose PDF is in work, in print order; each goes onto the page once its PDF is
    // in place. Only the workers write into an entry before that.
    std::deque<std::shared_ptr<Athlete>> inWork;
    PdfWorkerPool pool(
        [&] {
            const std::shared_ptr<Athlete> athlete = std::move(inWork.front());
            inWork.pop_front();
            if (athlete->vanished)   // the status window says so while the export goes on
                system.StatusNote = EmptyValueRules::VanishedText(++outcome.vanished);
            check.AddEntry(std::move(athlete->checkEntry));
            page.AddAthlete(athlete->entry, athlete->lines);
        },
        exportFolder.Fresh(), input.threads);
    PdfFileNames names;
    int &done = outcome.done;
    try {
        for (const int place : input.inRun) {
            const ResultRow &row = input.rows[size_t(place)];
            host.ProgressStep();
            status.Show(done + 1);

            const QString fileName = names.Claim(field(row, "RaceID"), field(row, "AthleteID"));
            exportFolder.Wrote(fileName);
            const int raceSize = raceSizes.value(field(row, "Lauf"));
            auto athlete = std::make_shared<Athlete>();
            inWork.push_back(athlete);
            // The page of the certificate and the athlete's lines on the results and check pages
            // are made on the worker: they only read the row, the template and the begun pages.
            pool.Add(
                [&input, &row, &page, &check, &secret, raceSize, fileName, athlete] {
                    ReportDocument document;
                    document.pages.push_back(certificatePage(input.certificate, row, input.fit, &athlete->vanished));
                    const WebPage::AthleteEntry &entry = athlete->entry =
                        WebPage::EntryOf(row, raceSize, fileName, secret);
                    athlete->lines = WebPage::EncodePage(page.AthleteLines(entry));
                    if (check.HasTemplate())
                        athlete->checkEntry =
                            CheckPage::Entry(entry.pruefcode, entry.vorname + QLatin1Char(' ') + entry.name, entry.lauf,
                                             entry.platz, entry.leistung);
                    return document;
                },
                pdfDir + fileName, input.documentInfo());
            ++done;
            // Stopped after the certificate in work: its PDF and those before it are put in
            // place below, the older page stays as it is.
            if (status.Cancelled())
                break;
        }
    } catch (...) {
        // The PDFs of the athletes before the error are finished and put in place, as they
        // would have been one after the other; a failure among them is the one to report.
        pool.JoinAll();
        throw;
    }
    // The pages are finished while the PDFs go onto the disk; they are written once those are there.
    QByteArray checkBytes;
    pool.JoinAll([&] {
        page.FinishPage();
        if (check.HasTemplate())
            checkBytes = WebPage::EncodePage(check.Lines());
    });
    // A stop while the last PDFs were finished still keeps the older page.
    if (status.Cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (beforePageHook())
        beforePageHook()();

    writePage(workDir + QStringLiteral("index.htm"), pageBytes);
    if (check.HasTemplate())
        writePage(workDir + CheckPage::FileName, checkBytes);
    exportFolder.Finish();

    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(exportDir));
    const QString seconds = QLocale(QLocale::German).toString(double(elapsed.elapsed()) / 1000.0, 'f', 1);
    host.ShowOutcome(QStringLiteral("%1 %2 in %3 s nach %4 geschrieben")
                         .arg(done)
                         .arg(done == 1 ? QStringLiteral("Urkunde") : QStringLiteral("Urkunden"), seconds, folder),
                     QDir::cleanPath(exportDir));
    return outcome;
}

}   // namespace WebExport
