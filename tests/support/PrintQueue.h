#pragma once
// The cups-pdf print queue of the test set-up (tools/start-print-queue.sh), which writes
// each job as a PDF file below its spool folder.

#include <QHash>
#include <QString>
#include <functional>

namespace lbtest {

// The queue's name and the folder it writes its PDF files to.
inline const QString PdfQueue = QStringLiteral("Lorbeerblatt_PDF");
inline const QString PdfQueueSpool = QStringLiteral("/var/spool/cups-pdf");

// Whether a CUPS scheduler answers.
bool printSchedulerAnswers();

// The PDF files below the spool folder with their sizes.
QHash<QString, qint64> spoolFiles();

// A new PDF of the queue (not among before), written completely (its size stood still since
// the last look), for which matches holds; empty when none came within two minutes. A freshly
// started scheduler converts its first job slowly, so the wait is long, but it ends.
QString waitForSpooledPdf(const QHash<QString, qint64> &before, const std::function<bool(const QString &)> &matches);

}   // namespace lbtest
