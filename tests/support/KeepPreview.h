#pragma once
// Report devices for a test that looks at the pages: the preview keeps the document it is
// given, printing and status do nothing.

#include "certificate/RvSystem.h"

namespace lbtest {

class KeepPreview : public ReportOutputDevices
{
public:
    ReportDocument shown;
    void Preview(const ReportDocument &document, TRvSystem &) override { shown = document; }
    int Print(const ReportDocument &document, TRvSystem &) override { return int(document.pages.size()); }
    void Status(const QString &, TRvSystem &) override {}
};

}   // namespace lbtest
