#include "certificate/PdfWorkerPool.h"

#include "certificate/PdfFileNames.h"
#include "certificate/PdfThreads.h"
#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRunnable>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Small batches keep every worker busy; the fonts and pictures are made once per process
// whatever the batch, so a batch only saves handing work over.
constexpr int kFirstBatch = 2, kLargestBatch = 8;

QString cannotWrite(const QString &fileName, const QString &reason)
{
    QString text =
        QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden").arg(QDir::toNativeSeparators(fileName));
    return reason.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + reason;
}

}   // namespace

struct PdfWorkerPool::Job
{
    qint64 index = 0;
    QString fileName, partPath;   // partPath: where it is written (fileName itself in an unseen folder)
    Make make;
    PdfRenderer info;
    bool submitted = false;   // calling thread only
    // Set by the worker that made the file, before it is placed.
    bool skipped = false;   // not made: an earlier file failed, or the pool is leaving
    bool failed = false;
    QString error;
    // Under the mutex: made (or skipped), and then placed (or left out after a failure).
    bool made = false;
    std::atomic<bool> settled {false};
};

struct PdfWorkerPool::Shared
{
    std::mutex mutex;
    std::condition_variable settled;
    std::atomic<bool> abort {false};
    std::atomic<qint64> firstFailed {std::numeric_limits<qint64>::max()};
    // Under the mutex: the files not yet placed, in order; whether a worker is placing them;
    // whether one of them failed, after which none is placed.
    std::deque<std::shared_ptr<Job>> toPlace;
    bool placing = false;
    bool failedInOrder = false;

    void fail(Job &job, const QString &text)
    {
        job.failed = true;
        // The message names the PDF, not the temporary file it was written under.
        job.error =
            QString(text).replace(QDir::toNativeSeparators(job.partPath), QDir::toNativeSeparators(job.fileName));
        qint64 first = firstFailed;
        while (job.index < first && !firstFailed.compare_exchange_weak(first, job.index)) {}
    }

    // The job is made: it and every made one after it are put in place in order, by this
    // worker unless another one is placing already (that one then takes this job too).
    void madeAndPlace(Job &job)
    {
        std::unique_lock<std::mutex> lock(mutex);
        job.made = true;
        if (placing)
            return;
        placing = true;
        while (!toPlace.empty() && toPlace.front()->made) {
            const std::shared_ptr<Job> next = toPlace.front();
            toPlace.pop_front();
            const bool put = !failedInOrder && !abort && !next->skipped && !next->failed;
            lock.unlock();
            if (put && next->partPath != next->fileName) {
                // Renamed over an older file of the same name in one step.
                if (std::rename(QFile::encodeName(next->partPath).constData(),
                                QFile::encodeName(next->fileName).constData())
                    != 0)
                    fail(*next, cannotWrite(next->fileName, WriteErrors::ReasonForErrno(errno)));
            }
            if (!put || next->failed)
                QFile::remove(next->partPath);
            lock.lock();
            failedInOrder = failedInOrder || next->failed;
            next->settled = true;
            settled.notify_all();
        }
        placing = false;
    }
};

// Hands the file system's written data to the disk every 25 ms while the files are made
// (the disk then writes alongside the workers), on a thread of its own, as a sync waits for
// the disk. The sync at the end still makes sure of everything; this one's errors are its.
struct PdfWorkerPool::Writeback
{
    explicit Writeback(const QString &folder)
        : m_thread([this, path = QFile::encodeName(folder)] {
              const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
              if (fd < 0)
                  return;
              std::unique_lock<std::mutex> lock(m_mutex);
              // Every 25 ms: often enough that the sync at the end finds little left, while more
              // often costs the file system more than it saves. A sync that took that long
              // already (the disk is behind) is followed by the next at once, so the disk is
              // never left idle while files wait for it.
              auto pause = std::chrono::milliseconds(25);
              while (!m_wake.wait_for(lock, pause, [this] { return m_stop; })) {
                  lock.unlock();
                  const auto begun = std::chrono::steady_clock::now();
                  ::syncfs(fd);
                  const auto took = std::chrono::steady_clock::now() - begun;
                  pause = std::max(std::chrono::milliseconds(0),
                                   std::chrono::milliseconds(25)
                                       - std::chrono::duration_cast<std::chrono::milliseconds>(took));
                  lock.lock();
              }
              ::close(fd);
          })
    {}

    ~Writeback()
    {
        Stop();
        m_thread.join();   // waits for a sync under way
    }

    // No more syncs; one under way goes on.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;   // last: it starts once the members it uses are there
};

class PdfWorkerPool::Task : public QRunnable
{
public:
    Task(std::shared_ptr<Shared> shared, std::vector<std::shared_ptr<Job>> &&batch)
        : m_shared(std::move(shared)), m_batch(std::move(batch))
    {}

    void run() override
    {
        for (const std::shared_ptr<Job> &job : m_batch) {
            // Files after a failed one are never put in place: they need not be made either.
            if (m_shared->abort || job->index > m_shared->firstFailed)
                job->skipped = true;
            else
                make(*job);
            job->make = nullptr;   // what it held goes with the worker's part of the job
            m_shared->madeAndPlace(*job);
        }
        m_batch.clear();
    }

private:
    void make(Job &job)
    {
        try {
            const ReportDocument document = job.make();
            PdfRenderer::RenderBatch({{&document, &job.info, job.fileName}}, [&](size_t, QByteArray &&file) {
                // Written without a sync of its own: the pool syncs once when all are in place.
                const QString writeError = WriteErrors::WriteTemporary(job.partPath, file);
                if (!writeError.isEmpty())
                    m_shared->fail(job, cannotWrite(job.fileName, writeError));
            });
        } catch (const ELorbeerblatt &e) {
            m_shared->fail(job, e.message());
        } catch (const std::exception &e) {
            m_shared->fail(job, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            m_shared->fail(job, cannotWrite(job.fileName, QString()));
        }
    }

    std::shared_ptr<Shared> m_shared;
    std::vector<std::shared_ptr<Job>> m_batch;
};

PdfWorkerPool::PdfWorkerPool(Placed placed, bool unseenFolder, PdfThreads *threads)
    : m_placed(std::move(placed)), m_unseenFolder(unseenFolder), m_shared(std::make_shared<Shared>()),
      m_pool(threads ? threads->Pool() : m_ownPool)
{
    m_ownPool.setMaxThreadCount(PdfThreads::WorkerCount());
    // Enough files ahead for every worker to have a batch in work and one waiting.
    m_limit = 2 * (m_pool.maxThreadCount() + 1) * kLargestBatch;
}

PdfWorkerPool::~PdfWorkerPool()
{
    m_writeback.reset();
    m_shared->abort = true;
    m_pending.clear();
    m_pool.waitForDone();
    for (const std::shared_ptr<Job> &job : m_jobs)
        if (!job->settled)
            QFile::remove(job->partPath);
}

void PdfWorkerPool::Add(Make make, const QString &fileName, const PdfRenderer &info)
{
    auto job = std::make_shared<Job>();
    job->index = m_added++;
    job->fileName = fileName;
    job->partPath = m_unseenFolder ? fileName : PdfFileNames::TemporaryName(fileName);
    job->make = std::move(make);
    job->info = info;
    m_jobs.push_back(job);
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->toPlace.push_back(job);
    }
    if (m_folder.isEmpty()) {
        m_folder = QFileInfo(fileName).absolutePath();
        m_writeback = std::make_unique<Writeback>(m_folder);
    }
    if (!m_pending.empty() && !m_pending.front()->info.LaysOutLike(info))
        submit();
    m_pending.push_back(job);
    if (int(m_pending.size()) >= std::min(kLargestBatch, kFirstBatch << std::min(m_batches, 8)))
        submit();
    // Keep only so many files ahead of the workers, and learn of a failure early.
    while (int(m_jobs.size()) > m_limit)
        joinFirst();
    while (!m_jobs.empty() && m_jobs.front()->settled)
        joinFirst();
}

void PdfWorkerPool::JoinAll(const std::function<void()> &meanwhile)
{
    while (!m_stopped && !m_jobs.empty())
        joinFirst();
    stopWriteback();
    if (m_stopped || m_added == m_synced) {
        if (meanwhile)
            meanwhile();
        return;
    }
    // One sync for all files, on a worker: the disk takes a while for many of them.
    auto synced = std::make_shared<std::promise<QString>>();
    std::future<QString> error = synced->get_future();
    m_pool.start([synced, folder = m_folder] { synced->set_value(syncFolder(folder)); });
    m_synced = m_added;
    if (meanwhile)
        meanwhile();
    while (error.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        QCoreApplication::processEvents();
    const QString text = error.get();
    if (!text.isEmpty())
        stop(text);
}

void PdfWorkerPool::stopWriteback()
{
    if (m_writeback)
        m_writeback->Stop();
}

void PdfWorkerPool::submit()
{
    if (m_pending.empty())
        return;
    for (const std::shared_ptr<Job> &job : m_pending)
        job->submitted = true;
    m_pool.start(new Task(m_shared, std::move(m_pending)));
    m_pending = {};
    ++m_batches;
}

void PdfWorkerPool::joinFirst()
{
    const std::shared_ptr<Job> job = m_jobs.front();
    if (!job->submitted)
        submit();
    while (!job->settled) {
        {
            std::unique_lock<std::mutex> lock(m_shared->mutex);
            m_shared->settled.wait_for(lock, std::chrono::milliseconds(20), [&] { return bool(job->settled); });
        }
        QCoreApplication::processEvents();
    }
    if (job->failed)
        stop(job->error);
    m_jobs.pop_front();
    if (m_placed)
        m_placed();
}

QString PdfWorkerPool::syncFolder(const QString &folder)
{
    // The files and their names in the folder on the disk.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (synced)
        return QString();
    return QStringLiteral("Die PDF-Dateien im Ordner \"%1\" können nicht gespeichert werden: %2")
        .arg(QDir::toNativeSeparators(folder), WriteErrors::ReasonForErrno(error));
}

void PdfWorkerPool::stop(const QString &error)
{
    m_stopped = true;
    m_shared->abort = true;
    throw EReportError(error);
}
