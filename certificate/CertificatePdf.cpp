#include "certificate/CertificatePdf.h"

#include "certificate/PdfFileNames.h"
#include "certificate/RvRenderPDF.h"
#include "store/Errors.h"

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
#include <mutex>

namespace CertificatePdf {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The files of one WriteEach: rendered on worker threads under their temporary names; removed
// again unless the run puts them all in place.
class FolderRun
{
public:
    explicit FolderRun(int count) : m_failed(size_t(count)), m_errors(size_t(count))
    {
        m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    }
    ~FolderRun()
    {
        m_abort = true;
        m_pool.waitForDone();
        for (const QString &part : m_parts)
            if (!part.isEmpty())
                QFile::remove(part);
    }

    void Render(const ReportDocument &document, const TRvRenderPDF &info, const QStringList &paths,
                const Progress &progress)
    {
        const int total = paths.size();
        for (int i = 0; i < total; ++i)
            m_parts << PdfFileNames::TemporaryName(paths[i]);
        for (int i = 0; i < total; ++i) {
            m_pool.start([this, &document, &info, i] {
                if (!m_abort) {
                    try {
                        ReportDocument single;
                        single.pages.push_back(document.pages[size_t(i)]);
                        info.Render(single, m_parts[i]);
                    } catch (const ELorbeerblatt &e) {
                        fail(i, e.message());
                    } catch (const std::exception &e) {
                        fail(i, QString::fromLocal8Bit(e.what()));
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_done;
                }
                m_finished.notify_all();
            });
        }
        // Waits on the calling thread, keeping the program responsive and reporting progress.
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
        for (int i = 0; i < total; ++i) {
            if (m_failed[size_t(i)])
                throw EReportError(m_errors[size_t(i)].replace(shown(m_parts[i]), shown(paths[i])));
        }
    }

    // Every file is complete: each is renamed over an older file of its name in one step.
    void PutInPlace(const QStringList &paths)
    {
        for (int i = 0; i < paths.size(); ++i) {
            if (std::rename(QFile::encodeName(m_parts[i]).constData(), QFile::encodeName(paths[i]).constData()) != 0)
                throw EReportError(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden: %2")
                                       .arg(shown(paths[i]), QString::fromLocal8Bit(std::strerror(errno))));
            m_parts[i].clear();
        }
    }

private:
    void fail(int i, const QString &text)
    {
        m_failed[size_t(i)] = true;
        m_errors[size_t(i)] = text;
        m_abort = true;   // the run fails as a whole: the others need not be made
    }

    QThreadPool m_pool;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_done = 0;
    std::atomic<bool> m_abort {false};
    std::vector<std::atomic<bool>> m_failed;
    std::vector<QString> m_errors;
    QStringList m_parts;
};

}   // namespace

void WriteDocument(const ReportDocument &document, const TRvRenderPDF &info, const QString &fileName)
{
    // The renderer writes beside the target and renames over it when complete.
    info.Render(document, fileName);
}

QStringList WriteEach(const ReportDocument &document, const std::vector<SelectionRun::Row> &rows,
                      const TRvRenderPDF &info, const QString &folder, const Progress &progress)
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
    FolderRun run(int(rows.size()));
    run.Render(document, info, paths, progress);
    run.PutInPlace(paths);
    return fileNames;
}

}   // namespace CertificatePdf
