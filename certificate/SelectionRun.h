#pragma once
// A print run (or web export) restricted to chosen rows. The output commands resolve the
// selection on the results query in print order, walk only the chosen rows of the very query
// a whole-table run walks (same layout, same fills, same values before printing), and send
// the pages to the preview, the printer, or back to the caller to be written as PDF files.

#include "certificate/CertificateSelection.h"
#include "certificate/PdfRenderer.h"
#include "certificate/RecordedDocument.h"

#include <QString>
#include <functional>
#include <vector>

class ABSQuery;

class SelectionRun
{
public:
    enum class Output {
        AsHost,    // preview or printer as the main window's "Druckvorschau anzeigen" says
        Preview,   // the preview, whatever the main window says
        Printer,   // the printer of the status bar, without preview
        Document   // the recorded pages go to OnDocument (PDF files)
    };

    // A chosen row: its place in the print order (RecNo of the results query) and the
    // values that name the athlete and the certificate's file.
    struct Row
    {
        int recNo = 0;
        QString raceId, athleteId, name, vorname, lauf;
    };

    explicit SelectionRun(CertificateSelection selection, Output output = Output::AsHost);

    const CertificateSelection &Selection() const { return m_selection; }
    Output Destination() const { return m_output; }

    // Output::Document: called inside the run with the recorded pages (those of the chosen
    // rows, in print order), the PDF information the run set and the chosen rows. It writes
    // the files; an error it raises ends the run like any other.
    std::function<void(const ReportDocument &document, const PdfRenderer &info, const SelectionRun &run)> OnDocument;

    // Finds the chosen rows on results, which is open in print order, and leaves it on its
    // first row. Raises ELorbeerblatt naming every start number, race or row that is not in the
    // results (one line each); nothing is chosen then.
    void Resolve(ABSQuery &results);

    const std::vector<Row> &Rows() const { return m_rows; }
    int Count() const { return int(m_rows.size()); }

private:
    CertificateSelection m_selection;
    Output m_output;
    std::vector<Row> m_rows;   // in print order
};
