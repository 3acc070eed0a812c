#include "certificate/BoxedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>

BoxedText::BoxedText(const QString &text, const QFont &font, double leading, const QRectF &box, Qt::Alignment align,
                     bool wrap, Qt::LayoutDirection direction)
    // Made with its font: a layout made without one would first ask for the application's
    // font, which takes a lock of its own.
    : m_layout(QString(), font), m_box(box)
{
    m_layout.setCacheEnabled(true);   // keeps the glyphs shaped for the layout to draw them
    QTextOption option;
    option.setTextDirection(direction);
    m_layout.setTextOption(option);
    const double lineWidth = wrap ? std::max(0.0, box.width()) : double(0x01000000);
    const auto alignedLeft = [&](double width) {
        return (align & Qt::AlignRight)  ? box.width() - width
            : (align & Qt::AlignHCenter) ? (box.width() - width) / 2
                                         : 0.0;
    };

    // A text of length variants (separated by U+009C) shows the first that fits the box.
    const QStringList variants = text.split(QChar(0x9c));
    double width = 0, height = 0;
    for (qsizetype v = 0; v < variants.size(); ++v) {
        // Tabs and carriage returns as spaces, line feeds as line breaks (spaces on one line).
        QString lines = variants.at(v);
        for (QChar &c : lines) {
            if (c == QLatin1Char('\r') || c == QLatin1Char('\t') || (!wrap && c == QLatin1Char('\n')))
                c = QLatin1Char(' ');
            else if (c == QLatin1Char('\n'))
                c = QChar::LineSeparator;
        }
        m_layout.setText(lines);
        width = 0;
        height = -leading;
        m_layout.beginLayout();
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(lineWidth);
            // Lines start on whole units.
            height = std::ceil(height + leading);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = std::max(width, line.naturalTextWidth());
            if (wrap && height >= box.height())
                break;
        }
        m_layout.endLayout();
        if (v + 1 == variants.size() || box.contains(QRectF(box.x() + alignedLeft(width), box.y(), width, height)))
            break;
    }
    m_clipped = wrap && !box.contains(QRectF(box.x() + alignedLeft(width), box.y(), width, height));

    // A line of right-to-left text broken after spaces is placed as if it were as much wider
    // as they are wide (before a line separator, all but one of them).
    const QString &laidOut = m_layout.text();
    const bool rightToLeft = (align & Qt::AlignRight)
        && (direction == Qt::LayoutDirectionAuto ? laidOut.isRightToLeft() : direction == Qt::RightToLeft);
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        double advance = line.horizontalAdvance();
        const qsizetype end = line.textStart() + line.textLength();
        if (rightToLeft && end > line.textStart() && end < laidOut.size()) {
            const qsizetype last = end - (laidOut.at(end - 1) == QChar::LineSeparator ? 1 : 0);
            qsizetype spaces = last;
            while (spaces > line.textStart() && laidOut.at(spaces - 1).isSpace()
                   && laidOut.at(spaces - 1).decompositionTag() != QChar::NoBreak)
                --spaces;
            advance += QFontMetricsF(font).horizontalAdvance(laidOut.mid(end - (last - spaces), last - spaces));
        }
        m_lineOrigins.emplace_back(box.x() + alignedLeft(advance), box.y());
    }
}

void BoxedText::Draw(QPainter &painter) const
{
    if (m_clipped) {
        painter.save();
        painter.setClipRect(m_box, Qt::IntersectClip);
    }
    for (int i = 0; i < m_layout.lineCount(); ++i)
        m_layout.lineAt(i).draw(&painter, m_lineOrigins[size_t(i)]);
    if (m_clipped)
        painter.restore();
}
