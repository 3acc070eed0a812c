/*
 * Runs a report and turns it into a list of recorded pages, which then go to the preview, the
 * printer or a PDF file. Execute drives the run: for each row the handlers set parameters and may
 * change components, then each page of the report is recorded as a layout plus its texts. Pages
 * share a layout object as long as nothing in it changes from row to row. The project owns its
 * reports and hands out plain pointers to them. A report must have been selected before Execute,
 * which raises EReportError otherwise.
 */
#include "certificate/RvProject.h"

#include "certificate/RvRenderPDF.h"
#include "certificate/RvSystem.h"
#include "store/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

// Every field that a recorded item takes from its component has to be compared here. If one were
// left out, a change to it between two rows would be lost, because the run would go on using the
// older layout. Pictures are compared by pointer, so loading the same file again counts as a
// change.
bool sameItem(const RecordedItem &a, const RecordedItem &b)
{
    return a.kind == b.kind && a.parameter == b.parameter && a.left == b.left && a.top == b.top && a.width == b.width
        && a.height == b.height && a.fontName == b.fontName && a.fontSize == b.fontSize && a.fontColor == b.fontColor
        && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.justify == b.justify
        && a.picture == b.picture && a.pictureJpeg == b.pictureJpeg;
}

bool sameLayout(const RecordedLayout &a, const RecordedLayout &b)
{
    // The item counts are compared first, so that the loop can use one index for both lists.
    if (a.paperWidth != b.paperWidth || a.paperHeight != b.paperHeight || a.items.size() != b.items.size())
        return false;
    for (size_t i = 0; i < a.items.size(); ++i) {
        if (!sameItem(a.items[i], b.items[i]))
            return false;
    }
    return true;
}

// The parameter a data field prints: "Param.DSp1" prints DSp1; other fields print nothing.
QString parameterOf(const QString &dataField)
{
    static const QString prefix = QStringLiteral("Param.");
    // The prefix matches in any case, but the rest keeps its spelling and the parameter lookup is
    // case-sensitive: "param.DSp1" gives DSp1, while plain "DSp1" gives an empty name.
    if (dataField.startsWith(prefix, Qt::CaseInsensitive))
        return dataField.mid(prefix.size());
    return QString();
}

// Copies the values, so that later changes to the components do not reach pages already recorded;
// pictures are shared by pointer.
RecordedLayout snapshotOf(const RavePage &page)
{
    RecordedLayout layout;
    layout.paperWidth = page.PaperWidth;
    layout.paperHeight = page.PaperHeight;
    for (const auto &component : page.Components()) {
        RecordedItem item;
        // Components are placed relative to the band, recorded items relative to the sheet: a
        // BandLeft of 0.25 and a Left of 1.5 give 1.75 inches.
        item.left = page.BandLeft + component->Left;
        item.top = page.BandTop + component->Top;
        item.width = component->Width;
        item.height = component->Height;
        if (const auto *bitmap = dynamic_cast<const TRaveBitmap *>(component.get())) {
            item.kind = RecordedItem::Bitmap;
            item.picture = bitmap->Picture;
            item.pictureJpeg = bitmap->PictureJpeg;
        } else if (const auto *text = dynamic_cast<const TRaveText *>(component.get())) {
            item.kind = text->IsMemo() ? RecordedItem::Memo : RecordedItem::Text;
            item.parameter = parameterOf(text->DataField);
            item.fontName = text->FontName;
            item.fontSize = text->FontSize;
            item.fontColor = text->FontColor;
            item.bold = text->Bold;
            item.italic = text->Italic;
            item.underline = text->Underline;
            item.justify = text->FontJustify;
        } else if (const auto *qr = dynamic_cast<const TRaveQrCode *>(component.get())) {
            // A page without the QR element has no item for it.
            if (qr->Width <= 0)
                continue;
            item.kind = RecordedItem::QrSymbol;
            item.parameter = parameterOf(qr->DataField);
        } else {
            // A component of another type leaves no item, so positions in items can differ from
            // positions in Components().
            continue;
        }
        layout.items.push_back(std::move(item));
    }
    return layout;
}

QString pageText(const QString &format, int page)
{
    QString text = format;
    return text.replace(QStringLiteral("%p"), QString::number(page));
}

// Hides the status window however the run ends.
struct StatusScope
{
    TRvSystem &system;
    bool shown = false;
    void show(const QString &text)
    {
        // When nothing may be shown, shown stays false and the destructor makes no call either.
        if (!(system.SystemOptions & soShowStatus) || !system.OutputDevices())
            return;
        system.OutputDevices()->Status(text, system);
        shown = true;
    }
    ~StatusScope()
    {
        if (shown && system.OutputDevices())
            system.OutputDevices()->Status(QString(), system);
    }
};

}   // namespace

TRvProject::TRvProject(QObject *parent) : QObject(parent)
{}
TRvProject::~TRvProject() = default;

RecordedLayout TRvProject::LayoutOf(const RavePage &page)
{
    return snapshotOf(page);
}

// The returned pointer stays valid when more reports are added: a growing vector moves the
// unique_ptrs, not the reports.
RaveReport *TRvProject::AddReport(std::unique_ptr<RaveReport> report)
{
    m_reports.push_back(std::move(report));
    return m_reports.back().get();
}

// The first match in the order of adding wins. Without fullName the beginning of the name is
// enough, so "Urk" selects "Urkunde". If nothing matches, the earlier selection stays.
bool TRvProject::SelectReport(const QString &name, bool fullName)
{
    for (const auto &report : m_reports) {
        const bool match = fullName ? report->Name().compare(name, Qt::CaseInsensitive) == 0
                                    : report->Name().startsWith(name, Qt::CaseInsensitive);
        if (match) {
            m_selected = report.get();
            return true;
        }
    }
    return false;
}

RavePage *TRvProject::FindPage(const QString &qualifiedName) const
{
    const QStringList parts = qualifiedName.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return nullptr;
    for (const auto &report : m_reports) {
        if (report->Name().compare(parts[0], Qt::CaseInsensitive) == 0)
            return report->FindPage(parts[1]);
    }
    return nullptr;
}

// A name of three parts ignores the page argument. A plain name is looked up in the given page
// alone or, without one, in the pages of the selected report in order.
RaveComponent *TRvProject::FindRaveComponent(const QString &name, RavePage *page) const
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() == 3) {
        RavePage *qualified = FindPage(parts[0] + QLatin1Char('.') + parts[1]);
        return qualified ? qualified->FindComponent(parts[2]) : nullptr;
    }
    if (parts.size() != 1)
        return nullptr;   // "Report.Page" names a page, not a component (FindPage)
    if (page)
        return page->FindComponent(name);
    if (m_selected) {
        for (const auto &candidate : m_selected->Pages()) {
            if (RaveComponent *found = candidate->FindComponent(name))
                return found;
        }
    }
    return nullptr;
}

void TRvProject::ExecuteReport(const QString &name)
{
    if (!SelectReport(name, true))
        throw EReportError(QStringLiteral("Der Bericht \"%1\" ist nicht vorhanden.").arg(name));
    Execute();
}

void TRvProject::Execute()
{
    if (!m_selected)
        throw EReportError(QStringLiteral("Es ist kein Bericht ausgewählt."));
    // Held for the whole run: a handler that selects another report does not change the one being
    // recorded.
    RaveReport *report = m_selected;
    TRvSystem fallbackSystem;
    TRvSystem &system = Engine ? *Engine : fallbackSystem;
    TRvCustomConnection fallbackConnection;
    TRvCustomConnection &connection = Connection ? *Connection : fallbackConnection;

    // Cleared before the handlers run, so nothing is left over from an earlier run. It is not
    // cleared between rows: a subject set for one row also applies to the next until a handler
    // changes it.
    Subject = PageSubject();
    if (system.OnBeforePrint)
        system.OnBeforePrint();

    const bool uiThread =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    StatusScope status {system};
    ReportDocument document;
    // One slot per page of the report, holding the layout last recorded for it. The size is fixed
    // here, so handlers must not add pages to the report during a run.
    std::vector<std::shared_ptr<const RecordedLayout>> layouts(report->Pages().size());
    QElapsedTimer sinceEvents;
    sinceEvents.start();

    // A row count set before this point is overwritten, so the handlers called in the loop have to
    // set it. The condition is read again for each row: if the first OnGetRow sets 3, rows 0, 1
    // and 2 are recorded, which makes six pages for a report of two.
    connection.DataRows = 1;
    connection.DataIndex = 0;
    while (connection.DataIndex < connection.DataRows) {
        if (connection.OnGetRow)
            connection.OnGetRow();
        for (size_t p = 0; p < report->Pages().size(); ++p) {
            // Taken after OnGetRow, because the handler may have moved or restyled components for
            // this row. Earlier pages keep their old layout through their own pointer.
            RecordedLayout snapshot = snapshotOf(*report->Pages()[p]);
            if (!layouts[p] || !sameLayout(*layouts[p], snapshot))
                layouts[p] = std::make_shared<const RecordedLayout>(std::move(snapshot));
            RecordedPage page;
            page.layout = layouts[p];
            page.texts.reserve(int(page.layout->items.size()));
            // Items without text still get an entry, because texts and items are matched by
            // position.
            for (const RecordedItem &item : page.layout->items)
                page.texts.append(item.kind == RecordedItem::Bitmap || item.parameter.isEmpty()
                                      ? QString()
                                      : GetParam(item.parameter));
            page.subject = Subject;
            document.pages.push_back(std::move(page));
        }
        const int pageNumber = int(document.pages.size());
        // The time limit keeps a long run from spending its time on updates of the status window.
        if (pageNumber == 1 || sinceEvents.elapsed() >= 50) {
            status.show(pageText(system.GenerateFormat, pageNumber));
            if (uiThread)
                QCoreApplication::processEvents();
            sinceEvents.restart();
        }

        const int indexBefore = connection.DataIndex;
        if (connection.OnNext)
            connection.OnNext();
        // A handler that does not advance (not acting on this run) must not keep the
        // engine in this loop for ever: the connection advances itself then.
        if (connection.DataIndex == indexBefore)
            connection.DoNext();
    }

    // A copy, because the output below still needs the document. It is stored before the output
    // starts, so it is there during the preview and after a failed output; if a handler throws
    // earlier, the previous document stays.
    m_lastDocument = document;

    switch (system.DefaultDest) {
    case TReportDest::rdPreview:
        if (system.OutputDevices()) {
            // Hides the status window before the preview opens. The call itself sets shown, so it
            // is reset afterwards to keep the destructor from hiding the window a second time.
            status.show(QString());
            status.shown = false;
            system.OutputDevices()->Preview(document, system);
        }
        break;
    case TReportDest::rdPrinter:
        if (system.OutputDevices())
            system.OutputDevices()->Print(document, system);
        break;
    case TReportDest::rdFile:
        if (system.DeferredFileOutput) {
            // Copied, so that later changes to RenderObject do not affect a document rendered
            // afterwards.
            const TRvRenderPDF info = system.RenderObject ? *system.RenderObject : TRvRenderPDF();
            system.DeferredFileOutput(std::move(document), system.OutputFileName, info);
        } else if (!system.DoNativeOutput && system.RenderObject) {
            system.RenderObject->Render(document, system.OutputFileName);
        } else {
            // The engine has no file format of its own: its native output is PDF as well.
            TRvRenderPDF().Render(document, system.OutputFileName);
        }
        break;
    }
}
