#pragma once
// Report devices for a test that looks at the pages: the preview keeps the document it is
// given, printing and status do nothing.

#include "certificate/ReportSystem.h"

namespace lbtest {

class KeepPreview : public ReportOutputDevices
{
public:
    ReportDocument shown;
    void Preview(const ReportDocument &document, ReportSystem &) override { shown = document; }
    int Print(const ReportDocument &document, ReportSystem &) override { return int(document.pages.size()); }
    void Status(const QString &, ReportSystem &) override {}
};

}   // namespace lbtest
