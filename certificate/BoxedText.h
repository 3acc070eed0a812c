#pragma once
// A text laid out in a box as QPainter::drawText(box, flags, text) lays it out, for the
// alignment with Qt::TextSingleLine | Qt::TextDontClip (one line) or Qt::TextWordWrap
// (wrapped: lines below the box are left out, and the lines are clipped at the box when they
// leave it), but with the font object it is given, and kept to be drawn again.
//
// QPainter::drawText draws with the painter's font, and QPainter::setFont hands Qt a copy
// without the font's engine: Qt then looks the engine up again, for every text, under the
// font database's lock that all threads drawing certificates share. A font kept by the
// renderer (TextFit::FontCache) keeps its engine, and a text kept laid out is not shaped again.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <vector>

class QPainter;

class BoxedText
{
public:
    // Lays text out; leading is the font's (QFontMetricsF::leading), direction the painter's.
    BoxedText(const QString &text, const QFont &font, double leading, const QRectF &box, Qt::Alignment align, bool wrap,
              Qt::LayoutDirection direction);
    BoxedText(const BoxedText &) = delete;
    BoxedText &operator=(const BoxedText &) = delete;

    // Draws it with the painter's pen.
    void Draw(QPainter &painter) const;

private:
    QTextLayout m_layout;
    std::vector<QPointF> m_lineOrigins;   // where each line is drawn from
    QRectF m_box;
    bool m_clipped = false;   // clipped at the box
};
