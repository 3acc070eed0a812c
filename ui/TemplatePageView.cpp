/*
 * Shows a recorded page scaled to the widget and turns left clicks on it into list rows. ShowPage
 * replaces the page, the item-to-row map and the selected item, and schedules a repaint. Painting
 * and hit testing both take their scale from SheetRect and dotsPerInch, so a click is tested
 * against the geometry that was drawn.
 */
#include "ui/TemplatePageView.h"

#include "certificate/TextFit.h"

#include <QMouseEvent>
#include <QPainter>

TemplatePageView::TemplatePageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagePanel"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

// Both rowOfItem and selectedItem count in the items of this page's layout, so they must be passed
// anew whenever the layout changes.
void TemplatePageView::ShowPage(RecordedPage page, std::vector<int> rowOfItem, int selectedItem)
{
    m_page = std::move(page);
    m_rowOfItem = std::move(rowOfItem);
    m_selectedItem = selectedItem;
    update();
}

QRectF TemplatePageView::SheetRect() const
{
    // Paper sizes are in inches; without a layout an empty A4 sheet is shown.
    const double paperWidth = m_page.layout ? m_page.layout->paperWidth : 21.0 / 2.54;
    const double paperHeight = m_page.layout ? m_page.layout->paperHeight : 29.7 / 2.54;
    // The largest sheet that fits, at the top left like the sketch, inside a one-pixel frame.
    const double scale = std::max(0.0, std::min((width() - 2) / paperWidth, (height() - 2) / paperHeight));
    return QRectF(1, 1, paperWidth * scale, paperHeight * scale);
}

double TemplatePageView::dotsPerInch() const
{
    // The same fallback width as in SheetRect, or the scale would be wrong. A 212 by 299 widget
    // gives an A4 sheet of 210 by 297 pixels, hence 25.4 dots per inch.
    const double paperWidth = m_page.layout ? m_page.layout->paperWidth : 21.0 / 2.54;
    return SheetRect().width() / paperWidth;
}

QRectF TemplatePageView::ItemBox(int item) const
{
    if (!m_page.layout || item < 0 || item >= int(m_page.layout->items.size()))
        return QRectF();
    return PageRenderer::ItemRect(m_page.layout->items[size_t(item)], dotsPerInch(), SheetRect().topLeft());
}

int TemplatePageView::ItemAt(const QPointF &point) const
{
    if (!m_page.layout || !SheetRect().contains(point))
        return -1;
    const auto &items = m_page.layout->items;
    const double dpi = dotsPerInch();
    const double toWidget = dpi / PageRenderer::DesignDpi;
    int picture = -1;
    // The topmost text whose box, or what it covers when drawn, holds the point.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const RecordedItem &item = items[size_t(i)];
        if (item.kind == RecordedItem::Bitmap) {
            // Only remembered, so that a text wins even when it lies beneath the picture.
            picture = i;
            continue;
        }
        const QString text = m_page.texts.value(i);
        if (text.isEmpty())
            continue;
        const QRectF box = ItemBox(i);
        const TextFitting fit = TextFit::Fit(item, text, m_page.layout->paperWidth, m_page.layout->paperHeight);
        // The fitted extent is relative to the box's corner and in design dots, so it is scaled
        // before being offset.
        const QRectF drawn(box.left() + fit.drawn.left() * toWidget, box.top() + fit.drawn.top() * toWidget,
                           fit.drawn.width() * toWidget, fit.drawn.height() * toWidget);
        if (box.contains(point) || drawn.contains(point))
            return i;
    }
    // The bitmap's own box is not tested: any point on the sheet outside the texts counts as the
    // picture, or -1 if there is none.
    return picture;
}

void TemplatePageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF sheet = SheetRect();
    painter.fillRect(sheet, Qt::white);
    m_renderer.Draw(painter, m_page, dotsPerInch(), sheet.topLeft());
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawRect(sheet.adjusted(-0.5, -0.5, 0.5, 0.5));
    if (m_selectedItem >= 0) {
        // The selected element's box: yellow like the sketch's mark, the text showing through.
        const QRectF box = ItemBox(m_selectedItem);
        painter.fillRect(box, QColor(255, 255, 0, 90));
        painter.setPen(QPen(QColor(200, 120, 0), 1, Qt::DashLine));
        painter.drawRect(box);
    }
}

void TemplatePageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int item = ItemAt(event->position());
    // Items beyond the end of the map count as having no row, and no signal is sent.
    const int row = item >= 0 && item < int(m_rowOfItem.size()) ? m_rowOfItem[size_t(item)] : -1;
    if (row >= 0)
        emit ElementClicked(row);
}
