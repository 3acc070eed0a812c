/*
 * Builds each icon from a drawing function on a 24 x 24 grid. The functions in ProgramIcons hand a
 * lambda to painted(), which wraps it in an icon engine; nothing is drawn at that moment. When Qt
 * asks for a picture, the engine maps the grid onto the target and runs the lambda anew. The sheet
 * and printer helpers leave their pen and brush set on the painter, while leaf() restores them.
 * Later shapes cover earlier ones, so the order of the calls is part of the picture.
 */
#include "app/icons/ProgramIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter &)>;

// Paints a drawing made on a 24 x 24 grid into any rectangle.
class PaintedIconEngine : public QIconEngine
{
public:
    explicit PaintedIconEngine(Drawing drawing) : m_drawing(std::move(drawing)) {}

    // The largest centred square of the rectangle carries the grid: 48 x 24 gives side 24, a shift
    // of 12 to the right and scale 1. save and restore keep the scale, opacity and pens out of the
    // caller's further painting.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.4);
        m_drawing(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // A size of 25 x 25 at scale 2 gives 50 x 50 pixels marked with ratio 2. The inner block ends
    // the painter before the ratio is set; with the ratio already set, the painter would enlarge
    // the coordinates a second time.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm(size * scale);
        pm.fill(Qt::transparent);
        {
            QPainter painter(&pm);
            paint(&painter, QRect(QPoint(0, 0), size * scale), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine *clone() const override { return new PaintedIconEngine(m_drawing); }

private:
    Drawing m_drawing;
};

// QIcon takes ownership of the engine, so nothing is deleted here.
QIcon painted(Drawing drawing)
{
    return QIcon(new PaintedIconEngine(std::move(drawing)));
}

const QColor Outline(0x3a, 0x3f, 0x44);
const QColor LeafGreen(0x2e, 0x8b, 0x3a);
const QColor LeafLight(0x6c, 0xbf, 0x4b);
const QColor Gold(0xe8, 0xb3, 0x2a);

QPen outlinePen(qreal width = 1.2)
{
    return QPen(Outline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The outline cuts off the top right corner by 30 % of the width in both directions: 3.9 for a
// sheet 13 wide.
void sheet(QPainter &p, const QRectF &r)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawPath(path);
    // The folded corner stays open along the diagonal: filling closes it, and the sheet's outline
    // has already drawn that edge.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(0xdd, 0xe1, 0xe5));
    p.drawPath(corner);
}

// The leaf lies along the x axis of a moved and turned grid, so base is its stalk end and angles
// run clockwise on the screen: 0 points right, -90 up. Each curve reaches half the height of its
// control point, which makes the leaf 0.42 of its length wide: 2.31 for length 5.5.
void leaf(QPainter &p, const QPointF &base, qreal angleDegrees, qreal length, const QColor &colour)
{
    p.save();
    p.translate(base);
    p.rotate(angleDegrees);
    QPainterPath path;
    path.moveTo(0, 0);
    path.quadTo(length * 0.45, -length * 0.42, length, 0);
    path.quadTo(length * 0.45, length * 0.42, 0, 0);
    p.setPen(QPen(colour.darker(140), 0.6));
    p.setBrush(colour);
    p.drawPath(path);
    p.setPen(QPen(colour.darker(170), 0.4));
    p.drawLine(QPointF(length * 0.1, 0), QPointF(length * 0.85, 0));
    p.restore();
}

// The body is painted after the upper paper and hides its lower end; the lower sheet comes after
// the body, so it seems to slide out of it.
void printer(QPainter &p)
{
    // Paper coming out at the top, body, tray slot.
    p.setPen(outlinePen());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 8));
    p.setBrush(QColor(0x9a, 0xa4, 0xad));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15.5, 11, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4c, 0xc2, 0x5a));
    p.drawEllipse(QPointF(18.3, 12.3), 1.1, 1.1);
}

}   // namespace

namespace ProgramIcons {

QIcon NewFromTemplate()
{
    return painted([](QPainter &p) {
        sheet(p, QRectF(4.5, 2.5, 13, 17));
        p.setPen(QPen(QColor(0xb0, 0xb6, 0xbc), 1));
        for (qreal y : {9.0, 12.0, 15.0})
            p.drawLine(QPointF(7, y), QPointF(13, y));
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(LeafGreen);
        p.drawEllipse(QPointF(17, 17), 5.5, 5.5);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 14), QPointF(17, 20));
        p.drawLine(QPointF(14, 17), QPointF(20, 17));
    });
}

QIcon Open()
{
    return painted([](QPainter &p) {
        p.setPen(outlinePen());
        p.setBrush(QColor(0xd9, 0x9a, 0x2b));
        // The back is left open at its end; filling closes it with a diagonal that gets no line
        // and that the front then covers.
        QPainterPath back;
        back.moveTo(2.5, 19.5);
        back.lineTo(2.5, 5.5);
        back.lineTo(8.5, 5.5);
        back.lineTo(10.5, 7.5);
        back.lineTo(19.5, 7.5);
        back.lineTo(19.5, 10.5);
        p.drawPath(back);
        p.setBrush(QColor(0xf4, 0xc4, 0x4e));
        QPainterPath front;
        front.moveTo(2.5, 19.5);
        front.lineTo(6.0, 10.5);
        front.lineTo(22.0, 10.5);
        front.lineTo(18.5, 19.5);
        front.closeSubpath();
        p.drawPath(front);
    });
}

QIcon Config()
{
    return painted([](QPainter &p) {
        const QPointF c(12, 12);
        QPainterPath gear;
        const int teeth = 8;
        // Sixteen steps of 22.5 degrees, each centred on i * 22.5: even ones are teeth at radius
        // 10, odd ones gaps at 7.6. Step 0 runs from -11.25 to 11.25 degrees, and step 1 begins at
        // that angle on the smaller radius, which gives the straight flank.
        for (int i = 0; i < teeth * 2; ++i) {
            const qreal a0 = (i - 0.5) * M_PI / teeth;
            const qreal a1 = (i + 0.5) * M_PI / teeth;
            const qreal r = (i % 2 == 0) ? 10.0 : 7.6;
            const QPointF p0 = c + QPointF(qCos(a0) * r, qSin(a0) * r);
            const QPointF p1 = c + QPointF(qCos(a1) * r, qSin(a1) * r);
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(c, 3.2, 3.2);
        p.setPen(outlinePen(1.0));
        p.setBrush(QColor(0x8a, 0x95, 0xa0));
        p.drawPath(gear.subtracted(hole));
    });
}

QIcon SelectPrinter()
{
    return painted([](QPainter &p) {
        printer(p);
        // A tick mark: "this one".
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x6f, 0xd1));
        p.drawEllipse(QPointF(18.5, 18.5), 5, 5);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With a brush still set, the open tick would be filled as a triangle.
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(16.0, 18.6);
        tick.lineTo(17.9, 20.4);
        tick.lineTo(21.0, 16.6);
        p.drawPath(tick);
    });
}

QIcon Print()
{
    return painted([](QPainter &p) {
        printer(p);
        leaf(p, QPointF(9.2, 8.8), -70, 5.5, LeafGreen);
        leaf(p, QPointF(14.8, 8.8), -110, 5.5, LeafGreen);
        p.setPen(Qt::NoPen);
        p.setBrush(Gold);
        p.drawEllipse(QPointF(12, 7), 1.6, 1.6);
    });
}

QIcon WebExport()
{
    return painted([](QPainter &p) {
        const QPointF c(12, 12);
        p.setPen(QPen(QColor(0x16, 0x5a, 0xa8), 1.2));
        p.setBrush(QColor(0x4a, 0x9b, 0xe8));
        p.drawEllipse(c, 9.5, 9.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.0));
        p.drawEllipse(c, 4.2, 9.5);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
        p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
        p.drawLine(QPointF(4.2, 7.2), QPointF(19.8, 7.2));
        p.drawLine(QPointF(4.2, 16.8), QPointF(19.8, 16.8));
    });
}

QIcon Exit()
{
    return painted([](QPainter &p) {
        p.setPen(outlinePen());
        p.setBrush(QColor(0x9c, 0x6b, 0x3f));
        p.drawRect(QRectF(3.5, 2.5, 10, 19));
        p.setBrush(QColor(0xc8, 0x8e, 0x56));
        // The door leaf hangs on the left edge of the frame. Its free edge ends at x 10.5, short
        // of the frame's 13.5, and sits lower, so it looks swung open.
        QPainterPath door;
        door.moveTo(3.5, 2.5);
        door.lineTo(10.5, 4.5);
        door.lineTo(10.5, 22.5);
        door.lineTo(3.5, 21.5);
        door.closeSubpath();
        p.drawPath(door);
        p.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(13, 12), QPointF(21, 12));
        p.drawLine(QPointF(18, 9), QPointF(21, 12));
        p.drawLine(QPointF(18, 15), QPointF(21, 12));
    });
}

QIcon Application()
{
    return painted([](QPainter &p) {
        // A laurel wreath: two curved stems with pairs of bay leaves around a gold medal.
        // Angles on the screen (y down): 90 is the bottom, 0 the right, -90 the top.
        const QPointF c(12, 12);
        const qreal radius = 8.0;
        const qreal leafLength = 4.6;
        // A side of 1 gives the right stem, -1 its mirror image: theta 0 is (20, 12) or (4, 12).
        auto onStem = [&](qreal theta, int side) {
            const qreal t = qDegreesToRadians(theta);
            return QPointF(c.x() + side * qCos(t) * radius, c.y() + qSin(t) * radius);
        };
        auto mirrored = [](qreal direction, int side) { return side > 0 ? direction : 180.0 - direction; };
        for (int side : {1, -1}) {
            QPainterPath stem;
            stem.moveTo(onStem(85, side));
            // Both stems start 5 degrees from the bottom and stop at -55, which leaves the wreath
            // open at the top.
            for (int theta = 80; theta >= -55; theta -= 5)
                stem.lineTo(onStem(theta, side));
            p.setPen(QPen(LeafGreen.darker(130), 0.7, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawPath(stem);
            for (int k = 0; k < 5; ++k) {
                const qreal theta = 75.0 - k * 30.0;
                const QColor colour = (k % 2 == 0) ? LeafGreen : LeafLight;
                // theta - 90 follows the stem towards the top, and the pair spreads 38 degrees to
                // either side of it. For k = 0, theta is 75 and the leaves point to 23 and -53, on
                // the left stem to 157 and 233.
                leaf(p, onStem(theta, side), mirrored(theta - 90.0 + 38.0, side), leafLength, colour);
                leaf(p, onStem(theta, side), mirrored(theta - 90.0 - 38.0, side), leafLength, colour);
            }
            // A single leaf in the direction of the stem finishes its upper end.
            leaf(p, onStem(-55, side), mirrored(-55.0 - 90.0, side), leafLength, LeafGreen);
        }
        p.setPen(QPen(QColor(0xa8, 0x7a, 0x12), 0.9));
        p.setBrush(Gold);
        p.drawEllipse(c, 4.2, 4.2);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 2.7, 2.7);
    });
}

}   // namespace ProgramIcons
