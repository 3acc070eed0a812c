#include "SamplePictures.h"

#include <QPainter>

namespace SamplePictures {

QImage draw(const QString &name)
{
    QImage image(620, 877, QImage::Format_RGB32);
    image.fill(QColor(255, 253, 246));
    QPainter p(&image);
    if (name == QLatin1String("green")) {
        p.setPen(QPen(QColor(88, 157, 103), 14));
        p.drawRect(QRectF(20, 20, 580, 837));
    } else if (name != QLatin1String("blank")) {
        return {};
    }
    return image;
}

} // namespace SamplePictures
