/*
 * Makes PDF files from recorded report documents, as bytes in memory or as a file on disk. A
 * PageMaker, kept per thread, draws each page with PageRenderer onto a PdfPageRecorder, and the
 * results go to a PdfFileWriter in document order. FileBytes() and RenderBatch() do this on the
 * calling thread; Render() lets worker threads record long documents ahead, while the calling
 * thread alone adds pages to the writer. Failures surface as exceptions, after which Render()
 * removes its temporary file.
 */
#include "certificate/PdfRenderer.h"

#include "certificate/BaselineJpeg.h"
#include "certificate/PageRenderer.h"
#include "certificate/PdfDocumentInfo.h"
#include "certificate/PdfFileNames.h"
#include "certificate/PdfFileWriter.h"
#include "certificate/PdfPageRecorder.h"
#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace {

constexpr double kA4Width = 21.0 / 2.54, kA4Height = 29.7 / 2.54;   // inches

EReportError cannotMake(const QString &fileName, const QString &reason = QString())
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // Name and reason are put in by one arg() call, so a "%2" within the file name is not replaced
    // by the reason.
    return reason.isEmpty()
        ? EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden.").arg(shown))
        : EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht erzeugt werden: %2").arg(shown, reason));
}

PdfFileSettings fileSettings(const PdfRenderer &settings)
{
    PdfFileSettings file;
    file.info = PdfDocumentInfo {settings.Title,    settings.Author,  settings.Subject,
                                 settings.KeyWords, settings.Creator, settings.Producer};
    file.compress = settings.Compressed;
    file.pdfa = settings.PdfA;
    return file;
}

// Records pages as PDF content with the one renderer. Pictures go in as JPEG: their file
// when it is a baseline JPEG no finer than it is drawn, otherwise resampled to the drawn
// size and encoded (once per process for a background all pages share).
class PageMaker
{
public:
    explicit PageMaker(const PdfRenderer &settings)
        : m_dpi(settings.MetafileDPI > 0 ? settings.MetafileDPI : 300), m_quality(settings.ImageQuality)
    {
        // Asked once per process. Deferring pictures makes sense only if they can be encoded as
        // JPEG afterwards.
        static const bool canEncodeJpeg = QImageWriter::supportedImageFormats().contains("jpeg");
        m_renderer.DeferPictures = canEncodeJpeg;
        // The callback holds this, so a PageMaker must stay at its address; ForThread() keeps it
        // behind a unique_ptr.
        m_recorder.ImageFor = [this](const QImage &image) { return imageFor(image); };
    }

    // The maker of this thread for the settings: kept between calls, so the fonts measured
    // and the pictures prepared serve the next documents; made anew for other settings or
    // once it has met many pictures (it holds each).
    static PageMaker &ForThread(const PdfRenderer &settings)
    {
        // The reference handed out holds until the next call on this thread, which may replace the
        // maker.
        thread_local std::unique_ptr<PageMaker> maker;
        // The same fallback as in the constructor; with another one, a resolution of 0 would make
        // a new maker on every call.
        const double dpi = settings.MetafileDPI > 0 ? settings.MetafileDPI : 300;
        if (!maker || maker->m_dpi != dpi || maker->m_quality != settings.ImageQuality
            || maker->m_renderer.DeferredPictures().size() > 8)
            maker = std::make_unique<PageMaker>(settings);
        return *maker;
    }

    // A page of the document; an empty page for null.
    PdfRecordedPage Record(const RecordedPage *page, const QString &fileName)
    {
        m_failedPicture = false;
        m_page = page;
        m_recorder.BeginPage(QSizeF(kA4Width, kA4Height), m_dpi);
        if (page) {
            QPainter painter;
            if (!painter.begin(&m_recorder))
                throw cannotMake(fileName);
            m_renderer.Draw(painter, *page, m_dpi);
            // Ending the painter closes the last clip group, so it has to come before TakePage().
            painter.end();
        }
        m_page = nullptr;
        // imageFor() can only return null for a picture it could not make, and the recorder would
        // then store plain pixels; the flag turns that into an error once painting is over.
        if (m_failedPicture)
            throw cannotMake(fileName, QStringLiteral("das Hintergrundbild lässt sich nicht speichern."));
        return m_recorder.TakePage();
    }

private:
    // Called by the recorder for each image drawn. The cacheKey finds a picture already made, else
    // the deferred picture this image was drawn for; null leaves the image to be stored as pixels.
    std::shared_ptr<const PdfImage> imageFor(const QImage &image)
    {
        auto known = m_images.find(image.cacheKey());
        if (known != m_images.end())
            return known->second;
        for (const PageRenderer::DeferredPicture &deferred : m_renderer.DeferredPictures()) {
            if (deferred.standIn.cacheKey() != image.cacheKey())
                continue;
            std::shared_ptr<const PdfImage> made = fromPicture(deferred);
            if (!made)
                m_failedPicture = true;
            m_images.emplace(image.cacheKey(), made);
            return made;
        }
        return nullptr;   // not deferred: stored as drawn
    }

    std::shared_ptr<const PdfImage> fromPicture(const PageRenderer::DeferredPicture &deferred)
    {
        std::shared_ptr<const QByteArray> file;
        if (m_page && m_page->layout)
            for (const RecordedItem &item : m_page->layout->items)
                if (item.picture == deferred.source && item.pictureJpeg)
                    file = item.pictureJpeg;
        auto image = std::make_shared<PdfImage>();
        image->filter = "/DCTDecode";
        BaselineJpeg header;
        // The file is used unchanged only if its header can be read, its size is that of the
        // picture and it is no larger than the drawn area either way. Drawn on 2480 x 3508 pixels,
        // a JPEG of that size goes in as it is, while one 4000 pixels wide is encoded anew.
        if (file && ReadBaselineJpeg(*file, &header) && header.size == deferred.source->size()
            && header.size.width() <= deferred.devicePixels.width()
            && header.size.height() <= deferred.devicePixels.height()) {
            image->data = *file;
            image->width = header.size.width();
            image->height = header.size.height();
            image->components = header.components;
        } else {
            QSize size;
            image->data = EncodedJpeg(deferred.source, deferred.devicePixels, m_quality, &size);
            image->width = size.width();
            image->height = size.height();
            image->components = 3;
        }
        if (image->data.isEmpty())
            return nullptr;
        return image;
    }

    double m_dpi;
    int m_quality;
    PageRenderer m_renderer;
    PdfPageRecorder m_recorder;
    const RecordedPage *m_page = nullptr;
    bool m_failedPicture = false;
    // Handing out the same object for the same cacheKey lets the recorder, which compares
    // pointers, list a repeated picture once per page.
    std::map<qint64, std::shared_ptr<const PdfImage>> m_images;
};

QByteArray fileOf(PageMaker &maker, const ReportDocument &document, const PdfRenderer &settings,
                  const QString &fileName)
{
    PdfFileWriter writer(fileSettings(settings));
    // A document without pages still is a file of one empty page.
    if (document.pages.empty())
        writer.AddPage(maker.Record(nullptr, fileName));
    for (const RecordedPage &page : document.pages)
        writer.AddPage(maker.Record(&page, fileName));
    writer.Finish();
    return writer.TakeBytes();
}

// Records the pages of a long document on the worker threads, a chunk at a time, and hands
// them to add in order on the calling thread; only a few chunks run ahead of add, so the
// pages held stay few whatever the length.
void recordInOrder(const ReportDocument &document, const PdfRenderer &settings, const QString &fileName,
                   const std::function<void(const PdfRecordedPage &)> &add)
{
    constexpr size_t kChunk = 32;
    const size_t total = document.pages.size();
    const int threads = qMax(1, QThread::idealThreadCount());
    // Up to 32 pages, or with a single thread, the calling thread does the work itself. A document
    // without pages adds nothing here.
    if (threads == 1 || total <= kChunk) {
        PageMaker &maker = PageMaker::ForThread(settings);
        for (const RecordedPage &page : document.pages)
            add(maker.Record(&page, fileName));
        return;
    }
    // A worker fills pages and error without the lock and then sets done under it; the calling
    // thread reads them only after it has seen done.
    struct Chunk
    {
        std::vector<PdfRecordedPage> pages;
        std::exception_ptr error;
        bool done = false;
    };
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> stop {false};
    std::deque<std::shared_ptr<Chunk>> running;
    size_t next = 0;
    QThreadPool pool;   // after what its tasks use: it waits for them when it goes
    pool.setMaxThreadCount(threads);
    const auto startNext = [&] {
        auto chunk = std::make_shared<Chunk>();
        const size_t first = next, end = std::min(total, next + kChunk);
        next = end;
        running.push_back(chunk);
        // chunk, first and end are copied because they are locals of startNext, gone when the task
        // runs. With 70 pages the ranges are 0 to 32, 32 to 64 and 64 to 70, the end excluded.
        pool.start([&, chunk, first, end] {
            try {
                PageMaker &maker = PageMaker::ForThread(settings);
                for (size_t i = first; i < end && !stop; ++i)
                    chunk->pages.push_back(maker.Record(&document.pages[i], fileName));
            } catch (...) {
                // Kept for the calling thread, which rethrows it when this chunk's turn comes.
                chunk->error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                chunk->done = true;
            }
            finished.notify_all();
        });
    };
    try {
        // Two chunks per thread at most are under way or waiting to be added: 16 chunks, or 512
        // pages, with 8 threads. Each chunk taken off the front makes room for one more.
        while (next < total && running.size() < 2 * size_t(threads))
            startNext();
        while (!running.empty()) {
            const std::shared_ptr<Chunk> chunk = running.front();
            {
                std::unique_lock<std::mutex> lock(mutex);
                finished.wait(lock, [&chunk] { return chunk->done; });
            }
            running.pop_front();
            if (chunk->error)
                std::rethrow_exception(chunk->error);
            for (const PdfRecordedPage &page : chunk->pages)
                add(page);
            if (next < total)
                startNext();
        }
    } catch (...) {
        // The tasks refer to locals of this function, so they must end before the exception leaves
        // it. stop cuts the wait to the pages being recorded at the moment.
        stop = true;
        pool.waitForDone();
        throw;
    }
}

}   // namespace

// Title, author and the other document information are not compared, so settings that differ only
// there count as alike.
bool PdfRenderer::LaysOutLike(const PdfRenderer &other) const
{
    return Compressed == other.Compressed && EmbedFonts == other.EmbedFonts && ImageQuality == other.ImageQuality
        && MetafileDPI == other.MetafileDPI && PdfA == other.PdfA;
}

QByteArray PdfRenderer::FileBytes(const ReportDocument &document) const
{
    return fileOf(PageMaker::ForThread(*this), document, *this, QString());
}

// Calls deliver on the calling thread, in batch order, as soon as each file is made. An exception
// ends the batch, but files already delivered stay so.
void PdfRenderer::RenderBatch(const std::vector<BatchDocument> &batch,
                              const std::function<void(size_t, QByteArray &&)> &deliver)
{
    if (batch.empty())
        return;
    for (size_t i = 0; i < batch.size(); ++i) {
        const BatchDocument &entry = batch[i];
        deliver(i, fileOf(PageMaker::ForThread(*entry.settings), *entry.document, *entry.settings, entry.fileName));
    }
}

// Records the pages and drops them; what remains is the calling thread's PageMaker and shaped
// texts, so later calls on the same thread gain from it.
void PdfRenderer::Prepare(const ReportDocument &document, const PdfRenderer &settings)
{
    PageMaker &maker = PageMaker::ForThread(settings);
    for (const RecordedPage &page : document.pages)
        maker.Record(&page, QString());
}

void PdfRenderer::Render(const ReportDocument &document, const QString &fileName) const
{
    const QString shownName = QDir::toNativeSeparators(fileName);
    if (fileName.isEmpty())
        throw EReportError(QStringLiteral("Für die PDF-Ausgabe ist kein Dateiname angegeben."));
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists())
        throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: "
                                          "der Ordner existiert nicht.")
                               .arg(shownName));
    const auto cannotWrite = [&shownName](const QString &reason) {
        return EReportError(
            QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2").arg(shownName, reason));
    };

    // Written page by page beside the target and renamed over it when complete: a failed
    // run never leaves a half-written file behind.
    const QString part = PdfFileNames::TemporaryName(fileName);
    QFile file(part);
    // Cleared so that a failure is not explained by an error number left from an earlier call.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw cannotWrite(WriteErrors::ReasonFor(file, errno));
    bool complete = false;
    try {
        PdfFileWriter writer(fileSettings(*this), &file);
        if (document.pages.empty())
            writer.AddPage(PageMaker::ForThread(*this).Record(nullptr, fileName));
        recordInOrder(document, *this, fileName, [&writer](const PdfRecordedPage &page) { writer.AddPage(page); });
        errno = 0;
        // Each step runs only if the one before succeeded: flush() passes Qt's buffer to the
        // system and fsync() has the system store it. Both come before the rename, so the final
        // name is not given to data still waiting to be stored.
        bool written = writer.Finish() && file.flush();
        written = written && ::fsync(file.handle()) == 0;
        if (!written)
            throw cannotWrite(WriteErrors::ReasonFor(file, errno));
        file.close();
        // std::rename() replaces an existing target in one step, which QFile::rename() refuses to
        // do.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) != 0)
            throw cannotWrite(WriteErrors::ReasonForErrno(errno));
        complete = true;
    } catch (...) {
        if (!complete) {
            file.close();
            QFile::remove(part);
        }
        throw;
    }
}
