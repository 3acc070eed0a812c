/*
 * Finds the PDF of a new print job by polling the spool folder. The caller takes spoolFiles()
 * before it prints and hands that snapshot to waitForSpooledPdf, which tells new files from old
 * ones by their path.
 */
#include "tests/support/PrintQueue.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace lbtest {

bool printSchedulerAnswers()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    return lpstat.waitForFinished(10000) && lpstat.readAllStandardOutput().contains("is running");
}

QHash<QString, qint64> spoolFiles()
{
    QHash<QString, qint64> found;
    QDirIterator it(PdfQueueSpool, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        found.insert(file, QFileInfo(file).size());
    }
    return found;
}

QString waitForSpooledPdf(const QHash<QString, qint64> &before, const std::function<bool(const QString &)> &matches)
{
    QHash<QString, qint64> lastSizes;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        const QHash<QString, qint64> now = spoolFiles();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A file first seen at 4000 bytes finds -1 in lastSizes and is passed over; if it
            // still has 4000 bytes in the next round, about 300 ms later, it goes on to matches.
            if (before.contains(it.key()) || it.value() == 0 || lastSizes.value(it.key(), -1) != it.value())
                continue;
            if (matches(it.key()))
                return it.key();
        }
        lastSizes = now;
        QThread::msleep(300);
    }
    return QString();
}

}   // namespace lbtest
