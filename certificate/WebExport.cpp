#include "certificate/WebExport.h"

#include "certificate/CertificatePage.h"
#include "certificate/CheckPage.h"
#include "certificate/EmptyValueRules.h"
#include "certificate/ExportFolder.h"
#include "certificate/OutputHost.h"
#include "certificate/PdfFileNames.h"
#include "certificate/RvRenderPDF.h"
#include "certificate/RvSystem.h"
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
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace WebExport {

namespace {

// Renders the recorded certificate documents on worker threads and puts them in place in
// print order, so the files are those of writing the PDFs one after the other. Documents go
// to the workers in small batches, each document a standalone file. Each worker writes a file under its
// temporary name beside its PDF; the UI thread renames the finished files into place in
// print order and, at the end, puts them on the disk with one sync. The first failure in
// print order is raised; nothing after it is put in place (or started any more),
// everything before it is.
class PdfRenderQueue
{
public:
    PdfRenderQueue()
    {
        m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
        // Enough documents ahead for every worker to have a batch in work and one waiting.
        m_limit = 2 * (m_pool.maxThreadCount() + 1) * kLargestBatch;
    }

    ~PdfRenderQueue()
    {
        // Leaving by an error: whatever has not started is skipped, the running ones end,
        // and the files not put in place are removed.
        m_shared->abort = true;
        m_pending.clear();
        m_pool.waitForDone();
        for (const std::shared_ptr<Job> &job : m_jobs)
            QFile::remove(job->partPath);
    }

    void Add(ReportDocument &&document, const QString &fileName, const TRvRenderPDF &info)
    {
        auto job = std::make_shared<Job>();
        job->index = m_added++;
        job->fileName = fileName;
        job->partPath = PdfFileNames::TemporaryName(fileName);
        m_jobs.push_back(job);
        m_folder = QFileInfo(fileName).absolutePath();
        if (!m_pending.empty() && !m_pending.front().info.LaysOutLike(info))
            submit();
        m_pending.push_back({job, std::move(document), info});
        if (int(m_pending.size()) >= batchSize())
            submit();
        // Keep only so many documents ahead of the workers, and learn of a failure early.
        while (int(m_jobs.size()) > m_limit)
            joinFirst();
        while (!m_jobs.empty() && m_jobs.front()->done)
            joinFirst();
    }

    // Waits for every PDF, keeping the program responsive, and puts them on the disk;
    // raises the first failure. After a failure has been raised nothing more is put in place.
    void JoinAll()
    {
        while (!m_stopped && !m_jobs.empty())
            joinFirst();
        if (!m_stopped && m_added > m_synced) {
            syncFolder(m_folder);
            m_synced = m_added;
        }
    }

private:
    // Small batches keep every worker busy; the fonts and pictures are made once per process
    // whatever the batch, so a batch only saves handing work over.
    static constexpr int kFirstBatch = 2, kLargestBatch = 8;
    int batchSize() const { return std::min(kLargestBatch, kFirstBatch << std::min(m_batches, 8)); }

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable finished;
        std::atomic<bool> abort {false};
        std::atomic<qint64> firstFailed {std::numeric_limits<qint64>::max()};
    };

    struct Job
    {
        qint64 index = 0;
        QString fileName, partPath;
        bool submitted = false;   // UI thread only
        std::atomic<bool> done {false};
        bool failed = false;
        QString error;
    };

    struct Pending
    {
        std::shared_ptr<Job> job;
        ReportDocument document;
        TRvRenderPDF info;
    };

    class Task : public QRunnable
    {
    public:
        Task(std::shared_ptr<Shared> shared, std::vector<Pending> &&batch)
            : m_shared(std::move(shared)), m_batch(std::move(batch))
        {}

        void run() override
        {
            // PDFs after a failed one are never put in place: they need not be made either.
            std::vector<TRvRenderPDF::BatchDocument> documents;
            std::vector<Job *> jobs;
            for (Pending &pending : m_batch) {
                if (!m_shared->abort && pending.job->index < m_shared->firstFailed) {
                    documents.push_back({&pending.document, &pending.info, pending.job->fileName});
                    jobs.push_back(pending.job.get());
                } else {
                    finish(*pending.job);
                }
            }
            size_t delivered = 0;
            bool failed = false;
            QString error;   // empty when the failure has no text
            try {
                TRvRenderPDF::RenderBatch(documents, [&](size_t i, QByteArray &&file) {
                    Job &job = *jobs[i];
                    const QString writeError = writeFile(job.partPath, file);
                    if (!writeError.isEmpty())
                        fail(job, cannotWrite(job.fileName, writeError));
                    finish(job);
                    delivered = i + 1;
                    if (m_shared->abort)
                        throw Aborted();
                });
            } catch (const Aborted &) {
            } catch (const ELorbeerblatt &e) {
                failed = true;
                error = e.message();
            } catch (const std::exception &e) {
                failed = true;
                error = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failed = true;
            }
            for (size_t i = delivered; i < jobs.size(); ++i) {
                if (failed)
                    fail(*jobs[i], error.isEmpty() ? cannotWrite(jobs[i]->fileName, QString()) : error);
                finish(*jobs[i]);
            }
            m_batch.clear();
        }

    private:
        struct Aborted
        {};

        // Written without a sync of its own: the export syncs once when all are in place.
        static QString writeFile(const QString &path, const QByteArray &bytes)
        {
            return WriteErrors::WriteTemporary(path, bytes);
        }

        void finish(Job &job)
        {
            {
                std::lock_guard<std::mutex> lock(m_shared->mutex);
                job.done = true;
            }
            m_shared->finished.notify_all();
        }

        void fail(Job &job, const QString &text)
        {
            job.failed = true;
            // The message names the PDF, not the temporary file it was written under.
            job.error =
                QString(text).replace(QDir::toNativeSeparators(job.partPath), QDir::toNativeSeparators(job.fileName));
            qint64 first = m_shared->firstFailed;
            while (job.index < first && !m_shared->firstFailed.compare_exchange_weak(first, job.index)) {}
        }

        std::shared_ptr<Shared> m_shared;
        std::vector<Pending> m_batch;
    };

    static QString cannotWrite(const QString &fileName, const QString &reason)
    {
        QString text = QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden")
                           .arg(QDir::toNativeSeparators(fileName));
        return reason.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reason;
    }

    void submit()
    {
        if (m_pending.empty())
            return;
        for (Pending &pending : m_pending)
            pending.job->submitted = true;
        m_pool.start(new Task(m_shared, std::move(m_pending)));
        m_pending = {};
        ++m_batches;
    }

    void joinFirst()
    {
        const std::shared_ptr<Job> job = m_jobs.front();
        if (!job->submitted)
            submit();
        while (!job->done) {
            {
                std::unique_lock<std::mutex> lock(m_shared->mutex);
                m_shared->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return bool(job->done); });
            }
            QCoreApplication::processEvents();
        }
        if (job->failed)
            stop(job->error);
        // Renamed over an older file of the same name in one step.
        if (std::rename(QFile::encodeName(job->partPath).constData(), QFile::encodeName(job->fileName).constData())
            != 0)
            stop(cannotWrite(job->fileName, WriteErrors::ReasonForErrno(errno)));
        m_jobs.pop_front();
    }

    // Puts the files and their names in the folder on the disk.
    void syncFolder(const QString &folder)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool synced = fd >= 0 && ::syncfs(fd) == 0 && ::fsync(fd) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            stop(QStringLiteral("Die PDF-Dateien im Ordner \"%1\" können nicht gespeichert werden: %2")
                     .arg(QDir::toNativeSeparators(folder), WriteErrors::ReasonForErrno(error)));
    }

    [[noreturn]] void stop(const QString &error)
    {
        m_stopped = true;
        m_shared->abort = true;
        throw EReportError(error);
    }

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::deque<std::shared_ptr<Job>> m_jobs;   // not yet put in place, in print order
    std::vector<Pending> m_pending;            // not yet handed to a worker
    QThreadPool m_pool;
    QString m_folder;
    int m_limit = 4;
    int m_batches = 0;
    qint64 m_added = 0, m_synced = 0;
    bool m_stopped = false;
};

// The status window of the export with its "Abbrechen": shows how far the export is (at
// most every 50 ms, handling the window's events then) and hides when the export ends.
class ExportStatus
{
public:
    ExportStatus(TRvSystem &system, int total) : m_system(system), m_total(total) { m_sinceShown.start(); }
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
    TRvSystem &m_system;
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

void writePage(const QString &path, const QStringList &lines)
{
    // Written beside the old page and renamed over it: a failed export leaves the old one whole.
    const QString reason = WriteErrors::WriteWhole(path, WebPage::EncodePage(lines));
    if (!reason.isEmpty())
        throw ELorbeerblatt(QStringLiteral("Die Seite \"%1\" kann nicht geschrieben werden: %2")
                                .arg(QDir::toNativeSeparators(path), reason));
}

}   // namespace

void SetBeforePageHook(std::function<void()> hook)
{
    beforePageHook() = std::move(hook);
}

Outcome Run(const Input &input, OutputHost &host, TRvSystem &system)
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

    // The page lines of this export: the web template's, and those of the page it writes.
    QStringList t = WebPage::ReadTemplate(webTemplateDir + QStringLiteral("index.htm"));
    QStringList o;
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
    FileCopy::Copy(webTemplateDir + QStringLiteral("index_htm_files/*.*"), workDir + QStringLiteral("index_htm_files"),
                   FileCopy::Collision::Replace);
    const QString pdfDir = workDir + QStringLiteral("PDF/");
    createFolder(pdfDir);
    removeLeftoverTemporaries(pdfDir);

    // The number of athletes of each race (by its exact name), for the race parts.
    QHash<QString, int> raceSizes;
    for (const ResultRow &row : input.rows)
        ++raceSizes[field(row, "Lauf")];
    WebPage::PageBuilder page(t, o);
    page.BeginPage(input.rows.empty() ? QString() : field(input.rows.front(), "Wettkampf"));
    // The check page, when the web template has one and the project can make codes.
    const QByteArray &secret = input.certificate.extras.Secret();
    CheckPage check;
    if (!secret.isEmpty() && QFileInfo::exists(webTemplateDir + CheckPage::FileName))
        check.SetTemplate(WebPage::ReadTemplate(webTemplateDir + CheckPage::FileName));

    const int total = int(input.inRun.size());
    ExportStatus status(system, total);
    PdfRenderQueue queue;
    PdfFileNames names;
    Outcome outcome;
    int &done = outcome.done;
    try {
        for (const int place : input.inRun) {
            const ResultRow &row = input.rows[size_t(place)];
            host.ProgressStep();
            status.Show(done + 1);

            const QString fileName = names.Claim(field(row, "RaceID"), field(row, "AthleteID"));
            exportFolder.Wrote(fileName);
            ReportDocument document;
            bool vanished = false;
            document.pages.push_back(certificatePage(input.certificate, row, input.fit, &vanished));
            if (vanished)   // the status window says so while the export goes on
                system.StatusNote = EmptyValueRules::VanishedText(++outcome.vanished);
            queue.Add(std::move(document), pdfDir + fileName, input.documentInfo());

            const WebPage::AthleteEntry athlete =
                WebPage::EntryOf(row, raceSizes.value(field(row, "Lauf")), fileName, secret);
            check.Add(athlete.pruefcode, athlete.vorname + QLatin1Char(' ') + athlete.name, athlete.lauf, athlete.platz,
                      athlete.leistung);
            page.AddAthlete(athlete);
            ++done;
            // Stopped after the certificate in work: its PDF and those before it are put in
            // place below, the older page stays as it is.
            if (status.Cancelled())
                break;
        }
    } catch (...) {
        // The PDFs of the athletes before the error are finished and put in place, as they
        // would have been one after the other; a failure among them is the one to report.
        queue.JoinAll();
        throw;
    }
    queue.JoinAll();
    // A stop while the last PDFs were finished still keeps the older page.
    if (status.Cancelled()) {
        outcome.cancelled = true;
        return outcome;
    }
    if (beforePageHook())
        beforePageHook()();

    page.FinishPage();
    writePage(workDir + QStringLiteral("index.htm"), o);
    if (check.HasTemplate())
        writePage(workDir + CheckPage::FileName, check.Lines());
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
