// QR symbols made by libqrencode in 8-bit mode, so any text (umlauts, addresses with query
// strings) is encoded as its UTF-8 bytes exactly.

#include "certificate/QrCode.h"

#include <QPainter>
#include <qrencode.h>

QrCode QrCode::encode(const QString &text)
{
    return encode(text.toUtf8());
}

QrCode QrCode::encode(const QByteArray &bytes)
{
    QrCode code;
    if (bytes.isEmpty())
        return code;
    // Version 0 lets libqrencode pick the smallest version that holds the bytes at this level.
    QRcode *symbol = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0,
                                       QR_ECLEVEL_M);
    if (!symbol)
        return code;   // too long for version 40, or out of memory
    code.m_size = symbol->width;
    code.m_modules.resize(size_t(symbol->width) * size_t(symbol->width));
    // Only the lowest bit of a module's byte tells dark from light; the higher bits describe its
    // role in the symbol and are masked off.
    for (size_t i = 0; i < code.m_modules.size(); ++i)
        code.m_modules[i] = (symbol->data[i] & 1) != 0;
    QRcode_free(symbol);
    return code;
}

bool QrCode::dark(int x, int y) const
{
    // Positions outside the symbol count as light, so a null code answers false everywhere instead
    // of indexing an empty vector.
    if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        return false;
    return m_modules[size_t(y) * size_t(m_size) + size_t(x)];
}

QPainterPath QrCode::path(const QRectF &box) const
{
    QPainterPath path;
    if (isNull())
        return path;
    const double side = qMin(box.width(), box.height());
    // A symbol of 21 modules has 29 with the quiet zone. In a box 58 wide and 70 high, side is 58
    // and a module is 2, so the origin lies 8 from the left and 6 + 8 = 14 from the top of the
    // box.
    const double module = side / sizeWithQuietZone();
    const QPointF origin(box.left() + (box.width() - side) / 2 + QuietZone * module,
                         box.top() + (box.height() - side) / 2 + QuietZone * module);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size;) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_size && dark(x, y))
                ++x;
            // x already stands behind the run here: dark modules 3 to 5 give start 3, x 6 and a
            // width of 3 modules.
            path.addRect(QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
        }
    }
    return path;
}

void QrCode::draw(QPainter &painter, const QRectF &box) const
{
    if (isNull())
        return;
    const double side = qMin(box.width(), box.height());
    // This is the same centred square that path() works out. Passing it on makes the centring
    // there add nothing, so the modules line up with the white ground.
    const QRectF square(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.fillRect(square, Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPath(path(square));
    painter.restore();
}

QImage QrCode::image(int scale) const
{
    const int side = sizeWithQuietZone() * qMax(scale, 1);
    // A null code has side 0 and still gives one white pixel, because a QImage without a size
    // would be null.
    QImage picture(qMax(side, 1), qMax(side, 1), QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (isNull())
        return picture;
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The side is a whole multiple of the module count, so a module covers exactly scale by scale
    // pixels, or one pixel for a scale below 1.
    painter.drawPath(path(QRectF(0, 0, side, side)));
    return picture;
}
