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
// the row (a name that is no column gives the empty value, which empties the text or drops
// out as the element's choice says); the title's first placeholder stands for "Urkunde". An
// element without a Textfields row prints nothing. textVanished, when given, tells whether
// an element had something to print and printed nothing because of an empty value.
RecordedPage certificatePage(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit,
                             bool *textVanished = nullptr);

// The text one element prints for the row, as on the page.
QString certificateText(const CertificateTemplate &certificate, int element, const ResultRow &row, const PageFit &fit);
// The filled content of the QR code element for the row; empty when it is not drawn.
QString certificateQrContent(const CertificateTemplate &certificate, const ResultRow &row, const PageFit &fit);
