#include "certificate/PdfThreads.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

PdfThreads::PdfThreads()
{
    m_pool.setMaxThreadCount(WorkerCount());
}

int PdfThreads::WorkerCount()
{
    const int cores = qMax(1, QThread::idealThreadCount());
    return cores >= 7 ? cores - 1 : cores;
}

PdfThreads::~PdfThreads()
{
    m_pool.waitForDone();
}

void PdfThreads::WarmUp(std::function<ReportDocument()> makeDocument, const PdfRenderer &settings)
{
    struct Shared
    {
        std::function<ReportDocument()> make;
        PdfRenderer settings;
        std::once_flag made;
        ReportDocument document;
        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
        int threads = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->make = std::move(makeDocument);
    shared->settings = settings;
    shared->threads = m_pool.maxThreadCount();
    for (int i = 0; i < shared->threads; ++i) {
        m_pool.start([shared] {
            try {
                // The first one makes the document; the others wait for it.
                std::call_once(shared->made, [&] { shared->document = shared->make(); });
                {
                    // Each stays until all have begun, so every thread gets one; a thread
                    // taken by other work meanwhile is not waited for long.
                    std::unique_lock<std::mutex> lock(shared->mutex);
                    ++shared->waiting;
                    shared->arrived.notify_all();
                    shared->arrived.wait_for(lock, std::chrono::milliseconds(200),
                                             [&] { return shared->waiting >= shared->threads; });
                }
                PdfRenderer::Prepare(shared->document, shared->settings);
            } catch (...) {
                // Only a warm-up: the run itself reports what fails.
            }
        });
    }
}
