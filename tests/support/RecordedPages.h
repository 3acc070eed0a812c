#pragma once
// Recorded pages compared across runs, and output devices that keep the documents they get in
// place of the preview and the printer.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportSystem.h"

#include <vector>

class RavePage;

namespace lbtest {

// Texts and layout equal (the layouts of two runs are separate objects).
bool samePage(const RecordedPage &a, const RecordedPage &b);

// The text of the page's item for an element's parameter ("DSp0"), or "<no item>".
QString textOf(const RecordedPage &page, const QString &parameter);

// A document of one page per value: the page's layout, its item for parameter showing the
// value and the others nothing; subjects (when given) say whom each page is for.
ReportDocument documentOf(const RavePage &page, const QString &parameter, const QStringList &values,
                          const std::vector<PageSubject> &subjects = {});

// Preview and printer that keep the documents they are given.
class RecordingDevices : public ReportOutputDevices
{
public:
    std::vector<ReportDocument> previews, prints;
    void Preview(const ReportDocument &document, ReportSystem &) override { previews.push_back(document); }
    int Print(const ReportDocument &document, ReportSystem &) override
    {
        prints.push_back(document);
        return int(document.pages.size());
    }
    void Status(const QString &, ReportSystem &) override {}
};

}   // namespace lbtest
