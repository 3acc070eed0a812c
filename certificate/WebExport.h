#pragma once
// The web export: one PDF per athlete in the folder PDF and the results page index.htm,
// built from the web template page with its repeat markers.

#include "certificate/CertificatePage.h"
#include "certificate/CertificateTemplate.h"
#include "certificate/PdfRenderer.h"
#include "store/ResultRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class OutputHost;
class ReportSystem;

class PdfThreads;

namespace WebExport {

struct Input
{
    const CertificateTemplate &certificate;      // its file's folder holds the web template "Kranzvorlage"
    const ResultRows &rows;                      // every row in print order (a race's size counts them all)
    const std::vector<int> &inRun;               // the places in rows that get a certificate, in print order
    PageFit fit;                                 // the certificates show the field names, the page the values
    std::function<PdfRenderer()> documentInfo;   // the PDF information of each certificate
    PdfThreads *threads = nullptr;               // the threads the PDFs are made on; none: its own
};

// How an export ended that raised nothing.
struct Outcome
{
    bool cancelled = false;   // "Abbrechen": the certificates made are in place, the older page stays
    int done = 0;             // certificates written
    int vanished = 0;         // certificates on which an element printed nothing because of an empty value
};

// Runs the export into host.WebOutDir(), one progress step per certificate; the status
// window and its "Abbrechen" are those of system's devices. Raises on errors (a missing web
// template or folder, a file that cannot be written); what was put in place stays.
Outcome Run(const Input &input, OutputHost &host, ReportSystem &system);

// For tests: called when every PDF is in place and on the disk, just before index.htm is
// written, so a test can end the export there as a crash would.
void SetBeforePageHook(std::function<void()> hook);

}   // namespace WebExport
