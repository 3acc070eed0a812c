#include "certificate/PageSearch.h"

#include "certificate/CertificateSelection.h"

#include <functional>

namespace PageSearch {

namespace {

bool nameHolds(const RecordedPage &page, const QString &query)
{
    const PageSubject &s = page.subject;
    if (s.athleteId.isEmpty() && s.name.isEmpty() && s.vorname.isEmpty()) {
        for (const QString &text : page.texts)
            if (text.contains(query, Qt::CaseInsensitive))
                return true;
        return false;
    }
    const QString forms[] = {s.vorname + QLatin1Char(' ') + s.name, s.name + QLatin1Char(' ') + s.vorname,
                             s.name + QStringLiteral(", ") + s.vorname};
    for (const QString &form : forms)
        if (form.simplified().contains(query, Qt::CaseInsensitive))
            return true;
    return false;
}

int firstFrom(const ReportDocument &document, int after, const std::function<bool(const RecordedPage &)> &matches)
{
    const int count = int(document.pages.size());
    for (int step = 1; step <= count; ++step) {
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
    if (wanted.isEmpty() || document.pages.empty())
        return -1;
    const int byNumber = firstFrom(document, after, [&wanted](const RecordedPage &page) {
        return CertificateSelection::SameAthleteId(page.subject.athleteId, wanted);
    });
    if (byNumber >= 0)
        return byNumber;
    return firstFrom(document, after, [&wanted](const RecordedPage &page) { return nameHolds(page, wanted); });
}

}   // namespace PageSearch
