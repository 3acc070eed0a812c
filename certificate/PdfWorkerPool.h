#pragma once
// Writes many small PDF files, one document each, on worker threads and puts them in place
// in the order they were added, so the files are those of writing them one after the other.
//
// Each worker makes its document, writes the file under its temporary name beside it and
// puts finished files in place itself: whichever worker finds the next file in order
// finished renames it and every finished one after it. The calling thread only hands out
// the files and hears of each one in order; at the end one sync puts all files and their
// names on the disk; while they are made, the disk is given what is written so far every
// moment, so that this sync has only the last files left. The first failure in order is raised; nothing after it is put in place
// (or started any more), everything before it is.

#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"

#include <QString>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class PdfThreads;

class PdfWorkerPool
{
public:
    // Makes the document of a file; runs on a worker, so it may only read what does not change
    // until the file is placed.
    using Make = std::function<ReportDocument()>;
    // Called on the calling thread for each file put in place, in the order of Add.
    using Placed = std::function<void()>;

    // Files are written under their temporary names and renamed into place; with
    // unseenFolder, under their own names, for a folder that is put in place as a whole once
    // complete (nobody sees a file of it before, so a rename would add nothing).
    // With threads, the files are made on those (prepared by the run), else on threads of its own.
    explicit PdfWorkerPool(Placed placed, bool unseenFolder = false, PdfThreads *threads = nullptr);
    // Leaving by an error: whatever has not started is skipped, the running ones end, and
    // the files not put in place are removed.
    ~PdfWorkerPool();
    PdfWorkerPool(const PdfWorkerPool &) = delete;
    PdfWorkerPool &operator=(const PdfWorkerPool &) = delete;

    // Adds the file fileName, its document made by make and written with the settings info.
    // Waits for earlier files when many are in work, keeping the program responsive; raises
    // the first failure (EReportError).
    void Add(Make make, const QString &fileName, const PdfRenderer &info);

    // Waits for every file, keeping the program responsive, and puts them on the disk;
    // raises the first failure. After a failure has been raised nothing more is put in place.
    // meanwhile, when given, runs on the calling thread while the files go onto the disk.
    void JoinAll(const std::function<void()> &meanwhile = {});

private:
    struct Job;
    struct Shared;
    class Task;
    struct Writeback;

    void submit();
    void joinFirst();
    static QString syncFolder(const QString &folder);
    void stopWriteback();
    [[noreturn]] void stop(const QString &error);

    Placed m_placed;
    bool m_unseenFolder;
    std::shared_ptr<Shared> m_shared;
    std::deque<std::shared_ptr<Job>> m_jobs;       // not yet reported placed, in order
    std::vector<std::shared_ptr<Job>> m_pending;   // not yet handed to a worker
    QThreadPool m_ownPool;
    QThreadPool &m_pool;   // m_ownPool or the run's threads
    std::unique_ptr<Writeback> m_writeback;
    QString m_folder;
    int m_limit = 4;
    int m_batches = 0;
    qint64 m_added = 0, m_synced = 0;
    bool m_stopped = false;
};
