/*
 * Shows recorded pages one at a time on a zoomable sheet with rulers and hands the pages chosen
 * for printing to a print function. The 1-based m_page and m_zoom are the state the parts share:
 * ShowPage and SetZoom clamp and store them, then refresh canvas, toolbar and rulers. The canvas
 * takes its size and drawing scale from PixelsPerInch and reports its own moves and resizes back
 * through updateRulers. PrintPages sets up a printer, runs the print dialog and turns its page
 * range into 0-based indexes.
 */
#include "ui/ReportPreview.h"

#include "certificate/PageRenderer.h"
#include "certificate/PageSearch.h"
#include "store/Errors.h"
#include "store/UserMessages.h"
#include "ui/PrinterSetup.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Called once per preview, after its first page has been painted; may be left empty.
std::function<void(QDialog &)> ReportPreview::shownHook;
// When set, it runs in place of the print dialog's exec, and its result decides whether printing
// goes on.
std::function<bool(QPrintDialog &)> ReportPreview::printDialogHook;

namespace {
constexpr int kSheetMargin = 20;   // pixels of grey around the sheet
constexpr int kRulerSize = 24;
constexpr double kMinZoom = 0.1, kMaxZoom = 4.0;
const QColor kDeskColour(128, 128, 128);   // around the sheet
}   // namespace

// The sheet of the current page, drawn with the page renderer at the preview's zoom.
class PreviewCanvas : public QWidget
{
public:
    // The attribute tells Qt not to erase the background first, so paintEvent has to cover the
    // whole widget; its first fillRect does that.
    explicit PreviewCanvas(ReportPreview &preview) : m_preview(preview) { setAttribute(Qt::WA_OpaquePaintEvent); }

    QSizeF SheetInches() const
    {
        const RecordedPage *page = currentPage();
        if (page && page->layout)
            return QSizeF(page->layout->paperWidth, page->layout->paperHeight);
        // A4 in inches, for an empty document or a page without a layout, so that size, zoom and
        // rulers still have a sheet to work with.
        return QSizeF(21.0 / 2.54, 29.7 / 2.54);
    }

    QSize sizeHint() const override
    {
        // At 96 pixels per inch an A4 sheet is 793.7 by 1122.5 pixels; rounded up and with 20
        // pixels of margin on both sides the canvas becomes 834 by 1163.
        const double ppi = m_preview.PixelsPerInch();
        const QSizeF sheet = SheetInches();
        return QSize(int(std::ceil(sheet.width() * ppi)) + 2 * kSheetMargin,
                     int(std::ceil(sheet.height() * ppi)) + 2 * kSheetMargin);
    }

protected:
    // The scroll area scrolls by moving the canvas, so a move shifts the sheet's edge under the
    // rulers.
    void moveEvent(QMoveEvent *) override { m_preview.updateRulers(); }
    void resizeEvent(QResizeEvent *) override { m_preview.updateRulers(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kDeskColour);
        const double ppi = m_preview.PixelsPerInch();
        const QSizeF sheet = SheetInches();
        const QRectF paper(kSheetMargin, kSheetMargin, sheet.width() * ppi, sheet.height() * ppi);
        // The shadow, four pixels down and right, has to come before the white sheet, which covers
        // all of it but the right and bottom edges.
        painter.fillRect(paper.translated(4, 4), QColor(64, 64, 64));
        painter.fillRect(paper, Qt::white);
        if (const RecordedPage *page = currentPage()) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            // Keeps elements that reach beyond the paper from being drawn onto the grey desk.
            painter.setClipRect(paper);
            m_renderer.Draw(painter, *page, ppi, paper.topLeft());
        }
        if (!m_drawnOnce) {
            m_drawnOnce = true;
            // The zero timer lets this paint event finish before the hook runs, since the hook
            // gets the dialog and may change or close it. With the preview as context object the
            // call is dropped if the preview is destroyed first.
            QTimer::singleShot(0, &m_preview, [this] { m_preview.firstPageDrawn(); });
        }
    }

private:
    // Turns the 1-based page number into an index; nullptr for an empty document, in which case
    // the sheet stays blank.
    const RecordedPage *currentPage() const
    {
        const auto &pages = m_preview.m_document.pages;
        const int index = m_preview.m_page - 1;
        return index >= 0 && index < int(pages.size()) ? &pages[size_t(index)] : nullptr;
    }

    ReportPreview &m_preview;
    PageRenderer m_renderer;   // keeps the background scaled to the shown size
    bool m_drawnOnce = false;
};

// A ruler in centimetres along one edge of the sheet.
class PreviewRuler : public QWidget
{
public:
    PreviewRuler(Qt::Orientation orientation, QWidget *parent) : QWidget(parent), m_orientation(orientation)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(kRulerSize);
        else
            setFixedWidth(kRulerSize);
    }

    // origin: where the sheet's edge lies in ruler pixels; ppcm: pixels per centimetre.
    void SetScale(double origin, double ppcm, double lengthCm)
    {
        // updateRulers runs on scroll, resize and page changes, often with the same values; the
        // comparison saves those repaints.
        if (origin == m_origin && ppcm == m_ppcm && lengthCm == m_lengthCm)
            return;
        m_origin = origin;
        m_ppcm = ppcm;
        m_lengthCm = lengthCm;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().windowText().color());
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        const bool horizontal = m_orientation == Qt::Horizontal;
        const int depth = horizontal ? height() : width();
        // Until the first SetScale there is no scale, and the ruler shows just its background.
        if (m_ppcm <= 0)
            return;
        // Converting inches back to centimetres can give 20.9999999 for 21; the small addend keeps
        // floor from losing the last millimetre tick.
        const int steps = int(std::floor(m_lengthCm * 10 + 1e-6));
        for (int mm = 0; mm <= steps; ++mm) {
            const double pos = m_origin + mm * m_ppcm / 10.0;
            const bool full = mm % 10 == 0;
            const bool half = mm % 5 == 0;
            // Below 30 pixels per centimetre the millimetre ticks would be less than 3 pixels
            // apart. At 96 dpi, 100 % gives 37.8 and shows them, 75 % gives 28.3 and hides them.
            if (!full && !half && m_ppcm < 30)
                continue;   // millimetre ticks only where they do not run together
            // On the 24 pixel ruler the ticks are 12 pixels long for a centimetre, 8 for a half
            // and 4 for a millimetre.
            const int tick = full ? depth / 2 : (half ? depth / 3 : depth / 5);
            if (horizontal)
                painter.drawLine(QPointF(pos, depth - tick), QPointF(pos, depth));
            else
                painter.drawLine(QPointF(depth - tick, pos), QPointF(depth, pos));
            // The zero tick stays without a number.
            if (full && mm > 0) {
                const QString label = QString::number(mm / 10);
                if (horizontal)
                    painter.drawText(QPointF(pos + 2, 10), label);
                else
                    painter.drawText(QPointF(2, pos + 10), label);
            }
        }
        // The line along the side that faces the sheet, where the ticks end.
        painter.drawLine(horizontal ? QLineF(0, depth - 1, width(), depth - 1)
                                    : QLineF(depth - 1, 0, depth - 1, height()));
    }

private:
    Qt::Orientation m_orientation;
    double m_origin = 0, m_ppcm = 0, m_lengthCm = 0;
};

namespace {
QToolButton *makeButton(QWidget *parent, const QString &text, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}
}   // namespace

ReportPreview::ReportPreview(const ReportDocument &document, const ReportSystem &system, PrintFunction print,
                             QWidget *parent)
    : QDialog(parent, Qt::Window), m_document(document), m_system(system), m_print(std::move(print))
{
    setWindowTitle(system.TitlePreview);
    setModal(true);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(6, 4, 6, 4);
    // The button exists only with both a print function and the option soAllowPrintFromPreview;
    // PrintPages relies on it, as it disables the button without a check.
    if (m_print && (system.SystemOptions & soAllowPrintFromPreview)) {
        m_printButton = makeButton(this, QStringLiteral("Drucken"),
                                   QStringLiteral("Alle Seiten, die aktuelle Seite oder einen Seitenbereich drucken"));
        connect(m_printButton, &QToolButton::clicked, this, lb::showingErrors([this] { PrintPages(); }));
        toolbar->addWidget(m_printButton);
        toolbar->addSpacing(12);
    }
    m_firstButton = makeButton(this, QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    m_previousButton = makeButton(this, QStringLiteral("<"), QStringLiteral("Vorige Seite"));
    m_nextButton = makeButton(this, QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    m_lastButton = makeButton(this, QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    m_pageField = new QSpinBox(this);
    m_pageField->setToolTip(QStringLiteral("Seite"));
    // An empty document still gets the range 1 to 1, as the spin box cannot show a page 0.
    m_pageField->setRange(1, std::max(1, PageCount()));
    // The value is reported when the entry is finished, not per digit; otherwise typing 12 would
    // first jump to page 1.
    m_pageField->setKeyboardTracking(false);
    m_pageCountLabel = new QLabel(QStringLiteral(" von %1 ").arg(PageCount()), this);
    toolbar->addWidget(m_firstButton);
    toolbar->addWidget(m_previousButton);
    toolbar->addWidget(m_pageField);
    toolbar->addWidget(m_pageCountLabel);
    toolbar->addWidget(m_nextButton);
    toolbar->addWidget(m_lastButton);
    toolbar->addSpacing(12);
    auto *zoomOut = makeButton(this, QStringLiteral("−"), QStringLiteral("Verkleinern"));
    auto *zoomIn = makeButton(this, QStringLiteral("+"), QStringLiteral("Vergrößern"));
    auto *zoomFit = makeButton(this, QStringLiteral("Ganze Seite"), QStringLiteral("Ganze Seite zeigen"));
    m_zoomLabel = new QLabel(this);
    toolbar->addWidget(zoomOut);
    toolbar->addWidget(m_zoomLabel);
    toolbar->addWidget(zoomIn);
    toolbar->addWidget(zoomFit);
    toolbar->addSpacing(12);
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("SearchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Name oder Startnummer"));
    m_searchField->setToolTip(QStringLiteral("Teilnehmer suchen (Strg+F): Name oder Startnummer, Enter"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMaximumWidth(180);
    auto *searchButton =
        makeButton(this, QStringLiteral("Teilnehmer suchen"), QStringLiteral("Zur Seite dieses Teilnehmers (Strg+F)"));
    m_searchNotice = new QLabel(this);
    m_searchNotice->setObjectName(QStringLiteral("SearchNotice"));
    toolbar->addWidget(m_searchField);
    toolbar->addWidget(searchButton);
    toolbar->addWidget(m_searchNotice);
    toolbar->addStretch(1);
    auto *closeButton = makeButton(this, QStringLiteral("Schließen"), QStringLiteral("Vorschau schließen"));
    toolbar->addWidget(closeButton);

    m_canvas = new PreviewCanvas(*this);
    m_scroll = new QScrollArea(this);
    // The scroll area takes ownership of the canvas. It is not set to resize its widget, so the
    // canvas keeps the size given to it here and in SetZoom.
    m_scroll->setWidget(m_canvas);
    m_scroll->setAlignment(Qt::AlignCenter);
    QPalette desk = m_scroll->palette();
    // The same grey as the canvas margin, so the border between canvas and viewport cannot be seen
    // when the sheet is smaller than the window.
    desk.setColor(QPalette::Window, kDeskColour);
    m_scroll->setPalette(desk);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_topRuler = new PreviewRuler(Qt::Horizontal, this);
    m_leftRuler = new PreviewRuler(Qt::Vertical, this);

    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    // An empty corner where the two rulers meet; it keeps them aligned with the scroll area.
    grid->addWidget(new QWidget(this), 0, 0);
    grid->addWidget(m_topRuler, 0, 1);
    grid->addWidget(m_leftRuler, 1, 0);
    grid->addWidget(m_scroll, 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(toolbar);
    layout->addLayout(grid, 1);

    connect(m_firstButton, &QToolButton::clicked, this, [this] { ShowPage(1); });
    connect(m_previousButton, &QToolButton::clicked, this, [this] { ShowPage(m_page - 1); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { ShowPage(m_page + 1); });
    connect(m_lastButton, &QToolButton::clicked, this, [this] { ShowPage(PageCount()); });
    connect(m_pageField, qOverload<int>(&QSpinBox::valueChanged), this, [this](int page) { ShowPage(page); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { SetZoom(m_zoom * 1.25); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { SetZoom(m_zoom / 1.25); });
    connect(zoomFit, &QToolButton::clicked, this, [this] { ZoomToFit(); });
    connect(closeButton, &QToolButton::clicked, this, &QDialog::accept);
    auto *findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { FindParticipant(m_searchField->text()); });
    // With nothing typed the button leads into the field instead of searching for an empty text.
    connect(searchButton, &QToolButton::clicked, this, [this] {
        if (m_searchField->text().trimmed().isEmpty())
            m_searchField->setFocus(Qt::OtherFocusReason);
        else
            FindParticipant(m_searchField->text());
    });
    // textEdited is emitted for the user's own edits, so a "nicht gefunden" notice disappears as
    // soon as the search text is changed.
    connect(m_searchField, &QLineEdit::textEdited, m_searchNotice, &QLabel::clear);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateRulers(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateRulers(); });
    // The range changes with the zoom and the window size, which can shift the centred sheet
    // without any scrolling.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateRulers(); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateRulers(); });

    m_canvas->resize(m_canvas->sizeHint());
    // Maximised; the size is set as well for desktops without a window manager.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(windowState() | Qt::WindowMaximized);
    // Has to come last: it uses the buttons, the labels, the canvas and both rulers.
    updateControls();
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::PageCount() const
{
    return int(m_document.pages.size());
}

// Zoom 1.0 means the screen's logical resolution: 96 dpi at zoom 1.25 gives 120 pixels per inch.
// Canvas and rulers both take their scale from here and so stay in step.
double ReportPreview::PixelsPerInch() const
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    return screenDpi * m_zoom;
}

void ReportPreview::ShowPage(int page)
{
    // std::clamp needs an upper bound not below the lower one, hence the max for an empty
    // document. Clamping also lets the buttons and keys pass m_page - 1 or m_page + 1 without a
    // check.
    page = std::clamp(page, 1, std::max(1, PageCount()));
    if (page == m_page)
        return;
    m_page = page;
    updateControls();
    m_canvas->update();
}

void ReportPreview::SetZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    // The canvas is resized before updateControls, because the rulers read the sheet's place from
    // the canvas geometry.
    m_canvas->resize(m_canvas->sizeHint());
    m_canvas->update();
    updateControls();
}

// Takes the smaller of the two ratios so that the whole sheet fits. For A4 at 96 dpi in a viewport
// of 1240 by 860, the width allows 1200 / 793.7 = 1.51 and the height 820 / 1122.5 = 0.73, so the
// zoom becomes 0.73. SetZoom still limits the result to 10 % to 400 %.
void ReportPreview::ZoomToFit()
{
    const QSize view = m_scroll->viewport()->size();
    const QSizeF sheet = m_canvas->SheetInches();
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    const double zx = (view.width() - 2 * kSheetMargin) / (sheet.width() * screenDpi);
    const double zy = (view.height() - 2 * kSheetMargin) / (sheet.height() * screenDpi);
    SetZoom(std::min(zx, zy));
}

// Gets the keys that the focused child does not use itself; in the search field, for example, Home
// and End move the cursor. Other keys go on to QDialog, which closes the dialog on Escape.
void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: ShowPage(m_page + 1); return;
    case Qt::Key_PageUp: ShowPage(m_page - 1); return;
    case Qt::Key_Home: ShowPage(1); return;
    case Qt::Key_End: ShowPage(PageCount()); return;
    default: QDialog::keyPressEvent(event);
    }
}

bool ReportPreview::FindParticipant(const QString &query)
{
    // From the page after the one shown, so Enter again goes on to the athlete's next page.
    const int found = PageSearch::FindPage(m_document, query, m_page - 1);
    // Without a match the page shown stays and the notice names the search text.
    if (found < 0) {
        m_searchNotice->setText(QStringLiteral("„%1“ nicht gefunden").arg(query.simplified()));
        return false;
    }
    m_searchNotice->clear();
    // The search returns a 0-based index: index 4 is shown as page 5.
    ShowPage(found + 1);
    return true;
}

// Translates the print dialog's choice into 0-based indexes in ascending order, the form the print
// function expects.
std::vector<int> ReportPreview::ChosenPages(const QPrinter &printer) const
{
    std::vector<int> pages;
    const int count = PageCount();
    switch (printer.printRange()) {
    case QPrinter::CurrentPage: pages.push_back(m_page - 1); break;
    case QPrinter::PageRange: {
        const QPageRanges ranges = printer.pageRanges();
        // Running over the document's own pages drops numbers beyond its end: the ranges 2-3 and 7
        // in a document of 5 pages give the indexes 1 and 2. Without a list of ranges the from and
        // to pages decide.
        for (int p = 1; p <= count; ++p)
            if (ranges.isEmpty() ? p >= printer.fromPage() && p <= printer.toPage() : ranges.contains(p))
                pages.push_back(p - 1);
        break;
    }
    default:
        for (int p = 0; p < count; ++p)
            pages.push_back(p);
        break;
    }
    return pages;
}

void ReportPreview::PrintPages()
{
    // Printing keeps the event loop running page by page: a second click meanwhile must not
    // start a second print.
    if (m_printing || !m_print)
        return;
    m_printing = true;
    m_printButton->setEnabled(false);
    // The destructor releases the flag and the button on each way out: a failed setup, a cancelled
    // dialog, a finished print or an exception from the print function.
    struct Done
    {
        ReportPreview &preview;
        ~Done()
        {
            preview.m_printing = false;
            preview.m_printButton->setEnabled(true);
        }
    } done {*this};

    QPrinter printer(QPrinter::HighResolution);
    try {
        PrinterSetup::SetUp(printer, m_system);
    } catch (const ELorbeerblatt &error) {
        // A missing printer is reported here and the preview stays open.
        lb::showStandardError(error.message());
        return;
    }
    // Sets the dialog's starting choice to all pages; the user's choice is then read back from the
    // same printer object.
    printer.setPrintRange(QPrinter::AllPages);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setMinMax(1, std::max(1, PageCount()));
    const bool confirmed = printDialogHook ? printDialogHook(dialog) : dialog.exec() == QDialog::Accepted;
    if (!confirmed)
        return;
    const std::vector<int> pages = ChosenPages(printer);
    // A range that lies wholly outside the document leaves nothing to print, so no print job is
    // started.
    if (!pages.empty())
        m_print(printer, pages);
}

void ReportPreview::firstPageDrawn()
{
    if (m_hookCalled)
        return;
    // Set before the call, so that a hook which runs an event loop of its own is not entered a
    // second time.
    m_hookCalled = true;
    if (shownHook)
        shownHook(*this);
}

void ReportPreview::updateControls()
{
    // Without the blocker setValue would emit valueChanged and call ShowPage again from within the
    // update.
    const QSignalBlocker blocker(m_pageField);
    m_pageField->setValue(m_page);
    m_firstButton->setEnabled(m_page > 1);
    m_previousButton->setEnabled(m_page > 1);
    // On the last page, and in an empty document, there is nothing to go forward to.
    m_nextButton->setEnabled(m_page < PageCount());
    m_lastButton->setEnabled(m_page < PageCount());
    // Rounded to whole percent: a zoom of 0.7305 reads "73 %".
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(std::lround(m_zoom * 100)));
    updateRulers();
}

void ReportPreview::updateRulers()
{
    // The sheet's corner in viewport pixels, carried over to the rulers' own coordinates.
    const QPoint corner = m_canvas->mapTo(m_scroll->viewport(), QPoint(kSheetMargin, kSheetMargin));
    // Viewport and rulers have different parents, so both points are mapped to the dialog and
    // subtracted. If the ruler starts level with the viewport and the canvas is scrolled 50 pixels
    // to the right, the sheet's edge lies at 20 - 50 = -30 and the ruler's zero is off screen to
    // the left.
    const QPoint inTop = m_scroll->viewport()->mapTo(this, corner) - m_topRuler->mapTo(this, QPoint(0, 0));
    const QPoint inLeft = m_scroll->viewport()->mapTo(this, corner) - m_leftRuler->mapTo(this, QPoint(0, 0));
    const double ppcm = PixelsPerInch() / 2.54;
    const QSizeF sheet = m_canvas->SheetInches();
    // The sheet size is in inches, the ruler counts in centimetres: 8.27 inches become 21 cm.
    m_topRuler->SetScale(inTop.x(), ppcm, sheet.width() * 2.54);
    m_leftRuler->SetScale(inLeft.y(), ppcm, sheet.height() * 2.54);
}
