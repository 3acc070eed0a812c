#include "tools/SamplePictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// The certificate paper is drawn in page pixels (75 dpi, 1 mm = 620/210 px). The text lines of
// the sample template lie between 57 mm and 212 mm from the top and in the footer strip at
// 279-291 mm; the drawing keeps those bands light and puts its motifs above the title, below
// the performance line and into the frame.

namespace SamplePictures {

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 877;

const QColor kPaperCentre(255, 253, 247);
const QColor kPaperEdge(246, 241, 225);
const QColor kFrame(88, 157, 103);   // the title colour of the template
const QColor kFrameDark(52, 108, 66);
const QColor kFrameLight(178, 212, 176);
const QColor kGold(201, 160, 68);
const QColor kGoldDark(150, 112, 38);

// A few leaf shades, picked in turn along a branch so the foliage does not look flat.
const QColor kLeafShades[] = {QColor(60, 122, 72), QColor(88, 157, 103), QColor(74, 138, 84), QColor(112, 170, 110),
                              QColor(66, 130, 78)};
constexpr int kLeafShadeCount = int(sizeof(kLeafShades) / sizeof(kLeafShades[0]));

QPointF onCircle(const QPointF &centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), radius * qSin(a));
}

// One laurel leaf from its base at the origin along +x: a slim pointed blade made of two
// Bézier curves, shaded across its width, with a light midrib.
void drawLeaf(QPainter &p, const QPointF &base, qreal degrees, qreal length, const QColor &colour, qreal opacity = 1.0)
{
    const qreal half = length * 0.21;
    QPainterPath blade;
    blade.moveTo(0, 0);
    blade.cubicTo(length * 0.22, -half * 1.15, length * 0.68, -half * 0.85, length, 0);
    blade.cubicTo(length * 0.68, half * 0.85, length * 0.22, half * 1.15, 0, 0);

    p.save();
    p.setOpacity(opacity);
    p.translate(base);
    p.rotate(degrees);
    QLinearGradient shade(0, -half, 0, half);
    shade.setColorAt(0, colour.lighter(125));
    shade.setColorAt(0.5, colour);
    shade.setColorAt(1, colour.darker(118));
    p.setPen(QPen(colour.darker(140), 0.6));
    p.setBrush(shade);
    p.drawPath(blade);
    p.setPen(QPen(colour.lighter(150), qMax<qreal>(0.5, length / 45.0)));
    p.drawLine(QPointF(length * 0.04, 0), QPointF(length * 0.86, 0));
    p.restore();
}

void drawBerry(QPainter &p, const QPointF &at, qreal radius, qreal opacity = 1.0)
{
    QRadialGradient shine(at - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    shine.setColorAt(0, kGold.lighter(140));
    shine.setColorAt(1, kGoldDark);
    p.save();
    p.setOpacity(opacity);
    p.setPen(QPen(kGoldDark.darker(120), 0.5));
    p.setBrush(shine);
    p.drawEllipse(at, radius, radius);
    p.restore();
}

// A laurel branch growing along a circular arc from startDeg to endDeg: a tapering stem with
// pairs of leaves that shrink towards the tip, a leaf at the tip and a few berries.
struct Branch
{
    QPointF centre;
    qreal radius = 0;
    qreal startDeg = 0;
    qreal endDeg = 0;
    qreal leafLength = 20;
    int pairs = 8;
    qreal opacity = 1.0;
    bool berries = true;
};

void drawBranch(QPainter &p, const Branch &b)
{
    const qreal direction = b.endDeg > b.startDeg ? 1.0 : -1.0;
    auto pointAt = [&](qreal t) { return onCircle(b.centre, b.radius, b.startDeg + t * (b.endDeg - b.startDeg)); };
    // Heading of the branch at t, in degrees, in the sense of growth.
    auto headingAt = [&](qreal t) { return b.startDeg + t * (b.endDeg - b.startDeg) + 90.0 * direction; };

    p.save();
    p.setOpacity(b.opacity);
    const int steps = 40;
    for (int i = 0; i < steps; ++i) {
        const qreal t0 = qreal(i) / steps;
        const qreal t1 = qreal(i + 1) / steps;
        p.setPen(
            QPen(kFrameDark, qMax<qreal>(0.8, b.leafLength * 0.11 * (1.0 - 0.7 * t0)), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(pointAt(t0), pointAt(t1));
    }
    p.restore();

    // Outer leaves (away from the centre) and inner leaves alternate slightly along the stem.
    for (int i = 0; i < b.pairs; ++i) {
        const qreal t = (i + 0.5) / (b.pairs + 0.4);
        const qreal scale = 1.0 - 0.45 * t;
        const qreal heading = headingAt(t);
        const QColor outer = kLeafShades[(2 * i) % kLeafShadeCount];
        const QColor inner = kLeafShades[(2 * i + 3) % kLeafShadeCount];
        drawLeaf(p, pointAt(t), heading - 38.0 * direction, b.leafLength * scale, outer, b.opacity);
        drawLeaf(p, pointAt(qMin<qreal>(1.0, t + 0.03)), heading + 34.0 * direction, b.leafLength * scale * 0.88, inner,
                 b.opacity);
        if (b.berries && i % 3 == 1) {
            const qreal a = b.startDeg + t * (b.endDeg - b.startDeg);
            drawBerry(p, onCircle(b.centre, b.radius - b.leafLength * 0.22, a + 2.0 * direction), b.leafLength * 0.12,
                      b.opacity);
        }
    }
    drawLeaf(p, pointAt(1.0), headingAt(1.0), b.leafLength * 0.55, kLeafShades[1], b.opacity);
}

// A wreath of two branches that start at the bottom of a circle and meet open at the top.
void drawWreath(QPainter &p, const QPointF &centre, qreal radius, qreal leafLength, int pairs, qreal gapDeg,
                qreal opacity = 1.0, bool berries = true)
{
    Branch left;
    left.centre = centre;
    left.radius = radius;
    left.startDeg = 96;
    left.endDeg = 270 - gapDeg / 2;
    left.leafLength = leafLength;
    left.pairs = pairs;
    left.opacity = opacity;
    left.berries = berries;
    Branch right = left;
    right.startDeg = 84;
    right.endDeg = -90 + gapDeg / 2;
    drawBranch(p, left);
    drawBranch(p, right);
}

// A five-pointed star, the emblem inside the small wreath.
void drawStar(QPainter &p, const QPointF &centre, qreal radius)
{
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? radius : radius * 0.42;
        const QPointF pt = onCircle(centre, r, -90.0 + i * 36.0);
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    QRadialGradient shine(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.3);
    shine.setColorAt(0, kGold.lighter(135));
    shine.setColorAt(1, kGold);
    p.setPen(QPen(kGoldDark, 0.8));
    p.setBrush(shine);
    p.drawPath(star);
}

// A ribbon bow with two forked tails, tied where the lower branches meet.
void drawBow(QPainter &p, const QPointF &knot, qreal size)
{
    const QColor ribbon = kGold;
    p.save();
    p.translate(knot);
    p.setPen(QPen(kGoldDark, 0.9));

    for (int side : {-1, 1}) {
        QPainterPath tail;
        tail.moveTo(side * size * 0.10, size * 0.05);
        tail.cubicTo(side * size * 0.35, size * 0.45, side * size * 0.55, size * 0.75, side * size * 0.95, size * 1.05);
        tail.lineTo(side * size * 0.80, size * 0.82);
        tail.lineTo(side * size * 0.62, size * 1.12);
        tail.cubicTo(side * size * 0.35, size * 0.85, side * size * 0.12, size * 0.50, -side * size * 0.06,
                     size * 0.12);
        tail.closeSubpath();
        QLinearGradient g(0, 0, side * size, size);
        g.setColorAt(0, ribbon.lighter(118));
        g.setColorAt(1, ribbon.darker(112));
        p.setBrush(g);
        p.drawPath(tail);
    }
    for (int side : {-1, 1}) {
        QPainterPath loop;
        loop.moveTo(0, 0);
        loop.cubicTo(side * size * 0.45, -size * 0.55, side * size * 0.95, -size * 0.30, side * size * 0.78,
                     size * 0.05);
        loop.cubicTo(side * size * 0.62, size * 0.32, side * size * 0.30, size * 0.18, 0, 0);
        QLinearGradient g(0, -size * 0.5, 0, size * 0.3);
        g.setColorAt(0, ribbon.lighter(125));
        g.setColorAt(1, ribbon.darker(108));
        p.setBrush(g);
        p.drawPath(loop);
        // The inner fold of the loop.
        p.save();
        p.setPen(QPen(kGoldDark, 0.7));
        p.setBrush(Qt::NoBrush);
        QPainterPath fold;
        fold.moveTo(side * size * 0.12, -size * 0.02);
        fold.quadTo(side * size * 0.50, -size * 0.22, side * size * 0.66, -size * 0.02);
        p.drawPath(fold);
        p.restore();
    }
    p.setBrush(ribbon.darker(105));
    p.drawRoundedRect(QRectF(-size * 0.13, -size * 0.14, size * 0.26, size * 0.28), size * 0.07, size * 0.07);
    p.restore();
}

// Cream paper, a touch darker towards the edges, with a fine wavy guilloche near the frame.
void drawPaper(QPainter &p)
{
    QRadialGradient paper(QPointF(kWidth / 2.0, kHeight * 0.45), kHeight * 0.62);
    paper.setColorAt(0, kPaperCentre);
    paper.setColorAt(0.7, kPaperCentre);
    paper.setColorAt(1, kPaperEdge);
    p.fillRect(QRectF(0, 0, kWidth, kHeight), paper);
}

void drawGuillocheBand(QPainter &p, const QRectF &outer, qreal depth)
{
    // Two interlaced sine lines running round the frame, inside the solid border.
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int strand = 0; strand < 2; ++strand) {
        p.setPen(QPen(kFrameLight, 0.8));
        const qreal phase = strand * M_PI;
        auto edge = [&](const QPointF &from, const QPointF &to, const QPointF &normal) {
            const qreal length = QLineF(from, to).length();
            const int waves = qMax(1, int(length / 14.0));
            QPainterPath line;
            const int steps = waves * 12;
            for (int i = 0; i <= steps; ++i) {
                const qreal t = qreal(i) / steps;
                const qreal offset = depth / 2.0 * (1.0 + qSin(phase + t * waves * 2 * M_PI));
                const QPointF pt = from + (to - from) * t + normal * offset;
                if (i == 0)
                    line.moveTo(pt);
                else
                    line.lineTo(pt);
            }
            p.drawPath(line);
        };
        edge(outer.topLeft(), outer.topRight(), QPointF(0, 1));
        edge(outer.topLeft(), outer.bottomLeft(), QPointF(1, 0));
        edge(outer.topRight(), outer.bottomRight(), QPointF(-1, 0));
    }
    p.restore();
}

void drawFrame(QPainter &p)
{
    // Solid border, a thin gold line and a thin green line inside it.
    const QRectF border(12, 12, kWidth - 24, kHeight - 24);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kFrame, 8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(border);
    p.setPen(QPen(kFrameDark, 1));
    p.drawRect(border.adjusted(-4, -4, 4, 4));
    p.setPen(QPen(kGold, 1.2));
    p.drawRect(border.adjusted(7, 7, -7, -7));

    // The guilloche runs along the top and the sides only: the footer lines sit at the bottom.
    drawGuillocheBand(p, border.adjusted(11, 11, -11, -40), 7);

    // Corner pieces: a gold square with a small sprig pointing along the diagonal.
    const QPointF corners[] = {border.topLeft(), border.topRight(), border.bottomRight(), border.bottomLeft()};
    const qreal diagonals[] = {45, 135, 225, 315};
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(corners[i]);
        p.rotate(45);
        p.setPen(QPen(kGoldDark, 0.8));
        p.setBrush(kGold);
        p.drawRect(QRectF(-5, -5, 10, 10));
        p.setBrush(kPaperCentre);
        p.drawRect(QRectF(-2, -2, 4, 4));
        p.restore();
        if (i < 2) {   // the lower corners stay clear of the footer lines
            const QPointF base = corners[i] + QPointF(i == 0 ? 13 : -13, 13);
            drawLeaf(p, base, diagonals[i] - 22, 19, kLeafShades[0]);
            drawLeaf(p, base, diagonals[i] + 22, 19, kLeafShades[3]);
            drawBerry(p, base + QPointF(i == 0 ? 12 : -12, 12), 2.6);
        }
    }
}

QImage drawGreen()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawPaper(p);

    drawFrame(p);

    // Emblem above the title: a small wreath round a gold star.
    const QPointF emblem(kWidth / 2.0, 94);
    drawWreath(p, emblem, 40, 21, 8, 38);
    drawStar(p, emblem, 17);

    // Below the performance line: two laurel branches rising from a bow at the bottom centre.
    const QPointF lowerCentre(kWidth / 2.0, 520);
    Branch left;
    left.centre = lowerCentre;
    left.radius = 262;
    left.startDeg = 94;
    left.endDeg = 148;
    left.leafLength = 34;
    left.pairs = 10;
    Branch right = left;
    right.startDeg = 86;
    right.endDeg = 32;
    drawBranch(p, left);
    drawBranch(p, right);
    drawBow(p, QPointF(kWidth / 2.0, 781), 34);
    return image;
}

QImage drawBlank()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(255, 254, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 196), 1.5));
    p.drawRect(QRectF(14, 14, kWidth - 28, kHeight - 28));
    return image;
}

}   // namespace

QImage draw(const QString &name)
{
    QImage image;
    if (name == QLatin1String("green"))
        image = drawGreen();
    else if (name == QLatin1String("blank"))
        image = drawBlank();
    // The file states its resolution, so a picture program shows it as an A4 page.
    const int dotsPerMeter = qRound(75 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

}   // namespace SamplePictures
