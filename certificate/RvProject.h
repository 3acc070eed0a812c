#pragma once
// The report project: executes a report. For every row of the custom data connection it
// raises OnGetRow, records the page (the texts of the data components and the layout they
// had), raises OnNext. The recorded document goes to the destination of the report system
// (TRvSystem): the preview, the printer or a PDF file.

#include "certificate/RecordedDocument.h"
#include "certificate/ReportComponents.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TRvSystem;

// The rows a report run goes through; the handlers fill the project's parameters.
class TRvCustomConnection
{
public:
    int DataRows = 1;    // row count
    int DataIndex = 0;   // row index
    std::function<void()> OnGetRow;
    std::function<void()> OnNext;
    void DoNext() { ++DataIndex; }   // the connection's own advance
};

class TRvProject : public QObject
{
    Q_OBJECT
public:
    explicit TRvProject(QObject *parent = nullptr);
    ~TRvProject() override;

    int Tag = 0;
    TRvSystem *Engine = nullptr;
    TRvCustomConnection *Connection = nullptr;

    RaveReport *AddReport(std::unique_ptr<RaveReport> report);
    bool SelectReport(const QString &name, bool fullName = true);
    RaveReport *SelectedReport() const { return m_selected; }
    // "Report.Page" or "Report.Page.Component", or a plain name within page; case-insensitive.
    RaveComponent *FindRaveComponent(const QString &name, RavePage *page = nullptr) const;
    RavePage *FindPage(const QString &qualifiedName) const;

    void SetParam(const QString &name, const QString &value) { m_params.insert(name, value); }
    // Whom the pages recorded next are for; a run starts without, OnGetRow may set it.
    PageSubject Subject;
    QString GetParam(const QString &name) const { return m_params.value(name); }

    // Runs the selected report: OnBeforePrint, then the rows of the connection, then the
    // destination of Engine. Returns when the preview is closed or the output is complete.
    void Execute();
    void ExecuteReport(const QString &name);

    // The pages of the last run (for tests and for re-printing from the preview).
    const ReportDocument &LastDocument() const { return m_lastDocument; }

    // The layout a run records for the page as it stands now.
    static RecordedLayout LayoutOf(const RavePage &page);

private:
    std::vector<std::unique_ptr<RaveReport>> m_reports;
    RaveReport *m_selected = nullptr;
    QHash<QString, QString> m_params;
    ReportDocument m_lastDocument;
};
