/*
 * Looks for a page with up to three tests, strongest first: equal start number, then name, then
 * part of a start number. Each test goes round the whole document before the next begins, so a
 * distant page with the exact number wins over a near one whose name matches. The passes share one
 * circular walk and differ only in the predicate they hand it.
 */
#include "certificate/PageSearch.h"

#include "certificate/CertificateSelection.h"
#include "store/SearchFold.h"

#include <functional>

namespace PageSearch {

namespace {

// query is folded (lb::searchFold).
bool nameHolds(const RecordedPage &page, const QString &query)
{
    const PageSubject &s = page.subject;
    if (s.athleteId.isEmpty() && s.name.isEmpty() && s.vorname.isEmpty()) {
        // Each text is tested by itself, so a query that spans two printed texts is not found.
        for (const QString &text : page.texts)
            if (lb::searchFold(text).contains(query))
                return true;
        return false;
    }
    const QString forms[] = {s.vorname + QLatin1Char(' ') + s.name, s.name + QLatin1Char(' ') + s.vorname,
                             s.name + QStringLiteral(", ") + s.vorname};
    // simplified() drops the outer space left when one name part is empty.
    for (const QString &form : forms)
        if (lb::searchFold(form.simplified()).contains(query))
            return true;
    return false;
}

int firstFrom(const ReportDocument &document, int after, const std::function<bool(const RecordedPage &)> &matches)
{
    const int count = int(document.pages.size());
    for (int step = 1; step <= count; ++step) {
        // With 5 pages and after = 3 the order is 4, 0, 1, 2, 3. The starting page comes last, so
        // a sole match is found again.
        const int index = ((after < 0 ? -1 : after) + step) % count;
        if (matches(document.pages[size_t(index)]))
            return index;
    }
    return -1;
}

}   // namespace

int FindPage(const ReportDocument &document, const QString &query, int after)
{
    const QString wanted = query.simplified();
    // An empty query would be contained in any name and match at once.
    if (wanted.isEmpty() || document.pages.empty())
        return -1;
    const int byNumber = firstFrom(document, after, [&wanted](const RecordedPage &page) {
        return CertificateSelection::SameAthleteId(page.subject.athleteId, wanted);
    });
    if (byNumber >= 0)
        return byNumber;
    const QString folded = lb::searchFold(wanted);
    const int byName =
        firstFrom(document, after, [&folded](const RecordedPage &page) { return nameHolds(page, folded); });
    if (byName >= 0)
        return byName;
    // Part of a start number, as typed from a list or a bib half hidden on a photo.
    return firstFrom(document, after, [&wanted](const RecordedPage &page) {
        return !page.subject.athleteId.isEmpty() && page.subject.athleteId.contains(wanted, Qt::CaseInsensitive);
    });
}

}   // namespace PageSearch
