#pragma once
// The editor's real page: the certificate drawn by the one renderer, scaled to the space the
// window gives it, with the selected element's box marked. A click on a text tells which
// element it belongs to; a click elsewhere on the sheet stands for the background picture.

#include "certificate/PageRenderer.h"
#include "certificate/RecordedDocument.h"

#include <QWidget>
#include <vector>

class TemplatePageView : public QWidget
{
    Q_OBJECT
public:
    explicit TemplatePageView(QWidget *parent = nullptr);

    // The page to draw; rowOfItem gives each layout item's list row (-1: none); selectedItem
    // is the item whose box is marked (-1: none).
    void ShowPage(RecordedPage page, std::vector<int> rowOfItem, int selectedItem);
    const RecordedPage &Page() const { return m_page; }
    int SelectedItem() const { return m_selectedItem; }

    // The sheet within the widget, and the item a point of the widget falls on (-1: none).
    QRectF SheetRect() const;
    int ItemAt(const QPointF &point) const;
    // The box of an item within the widget.
    QRectF ItemBox(int item) const;

    QSize sizeHint() const override { return QSize(210, 297); }
    QSize minimumSizeHint() const override { return QSize(105, 149); }

signals:
    // The list row of a clicked element (a text, or the picture when the click is elsewhere).
    void ElementClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    double dotsPerInch() const;

    PageRenderer m_renderer;
    RecordedPage m_page;
    std::vector<int> m_rowOfItem;
    int m_selectedItem = -1;
};
