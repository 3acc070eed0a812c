#pragma once
// Finding an athlete's page in a recorded document, by start number or by name, as the
// preview's "Teilnehmer suchen" does.

#include "certificate/RecordedDocument.h"

#include <QString>

namespace PageSearch {

// The index of the next page after `after` (-1: from the first) whose athlete has the start
// number query or whose name holds it ("Anna", "berg", "Berg, Anna", "Anna Berg"; letter case,
// accents and the spelling of umlauts aside: "schafer" finds "Schäfer"), else whose start
// number holds it ("12" finds 4127), going round to the first page after the last; -1 when no
// page matches. A start number that some page has is looked for as a number only. Pages
// without an athlete are searched in their printed texts.
int FindPage(const ReportDocument &document, const QString &query, int after = -1);

}   // namespace PageSearch
