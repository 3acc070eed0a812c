#include "certificate/CertificatePdf.h"

#include "certificate/PdfFileNames.h"
#include "certificate/PdfRenderer.h"
#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace CertificatePdf {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Runs work items on the worker threads and waits on the calling thread, keeping the
// program responsive and reporting progress as items finish.
class WorkerRun
{
public:
    WorkerRun() { m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount())); }
    ~WorkerRun()
    {
        m_abort = true;
        m_pool.waitForDone();
    }

    // Runs work(first, end) over chunks of [0, total); work returns how many it finished.
    void Run(int total, int chunk, const std::function<void(int first, int end)> &work, const Progress &progress)
    {
        m_done = 0;
        for (int first = 0; first < total; first += chunk) {
            const int end = std::min(total, first + chunk);
            m_pool.start([this, &work, first, end] {
                if (!m_abort)
                    work(first, end);
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_done += end - first;
                }
                m_finished.notify_all();
            });
        }
        int reported = 0;
        while (true) {
            int done;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return m_done > reported; });
                done = m_done;
            }
            if (done > reported && progress)
                progress(done, total);
            reported = done;
            if (done == total)
                break;
            QCoreApplication::processEvents();
        }
        m_pool.waitForDone();
    }

    void Abort() { m_abort = true; }

private:
    QThreadPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_done = 0;
    std::atomic<bool> m_abort {false};
};

// The files of one WriteEach, under their temporary names until all are complete; removed
// again unless the run puts them all in place.
class FolderRun
{
public:
    FolderRun(const QString &folder, const QStringList &paths)
        : m_folder(folder), m_paths(paths), m_failed(size_t(paths.size()))
    {
        for (const QString &path : paths)
            m_parts << PdfFileNames::TemporaryName(path);
        m_errors.resize(size_t(paths.size()));
    }
    ~FolderRun()
    {
        for (int i = 0; i < m_parts.size(); ++i)
            if (!m_placed[size_t(i)])
                QFile::remove(m_parts[i]);
    }

    void Render(const ReportDocument &document, const PdfRenderer &info, const Progress &progress)
    {
        m_placed.assign(size_t(m_paths.size()), false);
        // Chunks share a page maker; small enough that every core has work.
        const int total = int(m_paths.size());
        const int chunk = std::clamp(total / (4 * qMax(1, QThread::idealThreadCount())), 1, 32);
        m_workers.Run(
            total, chunk,
            [&](int first, int end) {
                std::vector<ReportDocument> singles(size_t(end - first));
                std::vector<PdfRenderer::BatchDocument> batch;
                for (int i = first; i < end; ++i) {
                    singles[size_t(i - first)].pages.push_back(document.pages[size_t(i)]);
                    batch.push_back({&singles[size_t(i - first)], &info, m_paths[i]});
                }
                try {
                    PdfRenderer::RenderBatch(batch, [&](size_t k, QByteArray &&bytes) {
                        const int i = first + int(k);
                        // Written without a sync of its own: the run syncs once at the end.
                        const QString reason = WriteErrors::WriteTemporary(m_parts[i], bytes);
                        if (!reason.isEmpty())
                            fail(i,
                                 QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2")
                                     .arg(shown(m_paths[i]), reason));
                        if (m_anyFailed)
                            throw Stopped();
                    });
                } catch (const Stopped &) {
                } catch (const ELorbeerblatt &e) {
                    fail(first, e.message());
                } catch (const std::exception &e) {
                    fail(first, QString::fromLocal8Bit(e.what()));
                }
            },
            progress);
        for (int i = 0; i < total; ++i) {
            if (m_failed[size_t(i)])
                throw EReportError(m_errors[size_t(i)]);
        }
    }

    // Every file is complete: their data is put on the disk once, then each is renamed over
    // an older file of its name in one step, and the folder's names are put on the disk.
    void PutInPlace()
    {
        syncFolder(true);
        const int total = int(m_paths.size());
        std::vector<int> errors(size_t(total), 0);
        m_workers.Run(total, 256,
                      [&](int first, int end) {
                          for (int i = first; i < end; ++i) {
                              if (std::rename(QFile::encodeName(m_parts[i]).constData(),
                                              QFile::encodeName(m_paths[i]).constData())
                                  == 0)
                                  m_placed[size_t(i)] = true;
                              else
                                  errors[size_t(i)] = errno;
                          }
                      },
                      {});
        for (int i = 0; i < total; ++i)
            if (errors[size_t(i)] != 0)
                throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2")
                                       .arg(shown(m_paths[i]), WriteErrors::ReasonForErrno(errors[size_t(i)])));
        syncFolder(false);
    }

private:
    struct Stopped
    {};

    void fail(int i, const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_errorMutex);
        m_failed[size_t(i)] = true;
        m_errors[size_t(i)] = QString(text).replace(shown(m_parts[i]), shown(m_paths[i]));
        m_anyFailed = true;
        m_workers.Abort();   // the run fails as a whole: the others need not be made
    }

    // withData: the file system's data (syncfs), then the folder; otherwise the folder.
    void syncFolder(bool withData)
    {
        const int fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && (!withData || ::syncfs(fd) == 0) && ::fsync(fd) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            throw EReportError(QStringLiteral("Die PDF-Dateien im Ordner \"%1\" können nicht gespeichert werden: %2")
                                   .arg(shown(m_folder), WriteErrors::ReasonForErrno(error)));
    }

    QString m_folder;
    QStringList m_paths, m_parts;
    WorkerRun m_workers;
    std::mutex m_errorMutex;
    std::atomic<bool> m_anyFailed {false};
    std::vector<std::atomic<bool>> m_failed;
    std::vector<QString> m_errors;
    std::vector<char> m_placed;
};

// Removes temporary PDFs that a run killed before it could put them in place left behind.
// Only names this program writes are touched.
void removeLeftoverTemporaries(const QDir &dir)
{
    const QStringList names =
        dir.entryList({QStringLiteral("*.pdf.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names)
        if (PdfFileNames::IsTemporaryName(name))
            QFile::remove(dir.filePath(name));
}

}   // namespace

void WriteDocument(const ReportDocument &document, const PdfRenderer &info, const QString &fileName)
{
    // The renderer writes beside the target and renames over it when complete.
    info.Render(document, fileName);
}

QStringList WriteEach(const ReportDocument &document, const std::vector<SelectionRun::Row> &rows,
                      const PdfRenderer &info, const QString &folder, const Progress &progress)
{
    if (document.pages.size() != rows.size())
        throw ELorbeerblatt(QStringLiteral("Mit „Feldnamen anstelle von Inhalten anzeigen“ gibt es keine Urkunde "
                                           "je Teilnehmer; es wurde nichts geschrieben."));
    if (!QDir().mkpath(folder))
        throw ELorbeerblatt(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(folder)));
    const QDir dir(folder);
    PdfFileNames names;
    QStringList fileNames, paths;
    for (const SelectionRun::Row &row : rows) {
        fileNames << names.Claim(row.raceId, row.athleteId);
        paths << dir.filePath(fileNames.back());
    }
    removeLeftoverTemporaries(dir);
    FolderRun run(QDir(folder).absolutePath(), paths);
    run.Render(document, info, progress);
    run.PutInPlace();
    return fileNames;
}

}   // namespace CertificatePdf
