#pragma once
// The worker threads of a run that writes many PDF files. Each thread keeps what it has
// laid out (its fonts, its pictures) for the pages after. Qt makes the fonts of every thread
// anew, one thread after the other under its font database's lock; WarmUp has every thread
// do so on a page of the template while the run still reads its results, so that the first
// certificates on all cores need not wait for it.

#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"

#include <QThreadPool>
#include <functional>

class PdfThreads
{
public:
    PdfThreads();
    ~PdfThreads();   // waits for what runs on them
    PdfThreads(const PdfThreads &) = delete;
    PdfThreads &operator=(const PdfThreads &) = delete;

    QThreadPool &Pool() { return m_pool; }

    // How many threads make the files here: one per core, but from seven cores on one core is
    // left to the thread that hands out the work and puts the files in place, since every
    // worker waits while a worker running in its stead holds it up (measured: a tenth faster on
    // nine cores, slower on four).
    static int WorkerCount();

    // Lays out the document that makeDocument returns once on every thread, in the
    // background; returns at once. A failure (of making the document or laying it out)
    // only leaves the threads as they were: the run meets it itself.
    void WarmUp(std::function<ReportDocument()> makeDocument, const PdfRenderer &settings);

private:
    QThreadPool m_pool;
};
