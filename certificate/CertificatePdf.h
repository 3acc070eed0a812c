#pragma once
// Writing the certificates of chosen athletes as PDF: one document with all their pages, or
// one file per athlete in a folder under the web export's safe names. Nothing is ever left
// half-written: every file is written under a temporary name and renamed into place when
// complete, and a folder gets the files of a run only once all of them are complete.

#include "certificate/RecordedDocument.h"
#include "certificate/SelectionRun.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class PdfRenderer;

namespace CertificatePdf {

// Called on the calling thread as files are finished: how many of how many.
using Progress = std::function<void(int done, int total)>;

// Writes every page into one PDF document. Raises EReportError; an older file of that name
// then stays as it was.
void WriteDocument(const ReportDocument &document, const PdfRenderer &info, const QString &fileName);

// Writes page i as the PDF of rows[i] into folder (created when missing), named RaceID +
// AthleteID + ".pdf" made safe and distinct as in the web export; returns the file names in
// order. The pages must be one per row (not the field-names page). Raises EReportError or
// ELorbeerblatt; then none of this run's files is put in place.
QStringList WriteEach(const ReportDocument &document, const std::vector<SelectionRun::Row> &rows,
                      const PdfRenderer &info, const QString &folder, const Progress &progress = {});

}   // namespace CertificatePdf
