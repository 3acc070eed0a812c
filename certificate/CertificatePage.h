#pragma once
// The one function that makes a certificate page: a template value, a row value and how to
// fill it give the recorded page the renderer draws and the PDF writer writes. It touches no
// shared state and may run on any thread; the same inputs give the same page.

#include "certificate/CertificateTemplate.h"
#include "certificate/RecordedDocument.h"
#include "store/ResultRow.h"

struct PageFit
{
    // The contents as written, placeholders unfilled ("Feldnamen anzeigen"); the page then
    // names no athlete.
    bool fieldNames = false;
};

// The texts of the elements follow the template's Inhalt with the placeholders filled from
// the row (a name that is no column gives the empty value); the title's first placeholder
// stands for "Urkunde". An element without a Textfields row prints nothing.
RecordedPage certificatePage(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit);

// The text one element prints for the row, as on the page.
QString certificateText(const CertificateTemplate &certificate, int element, const ResultRow &row, const PageFit &fit);
