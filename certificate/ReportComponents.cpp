#include "certificate/ReportComponents.h"

#include "certificate/BaselineJpeg.h"
#include "store/Errors.h"

#include <QDir>
#include <QFile>

void TRaveBitmap::LoadJpegFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(
            QStringLiteral("Die Bilddatei \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = file.readAll();
    QImage image;
    if (!image.loadFromData(bytes, "JPEG") || image.isNull())
        throw EReportError(
            QStringLiteral("Die Bilddatei \"%1\" ist kein gültiges JPEG-Bild.").arg(QDir::toNativeSeparators(path)));
    BaselineJpeg jpeg;
    if (ReadBaselineJpeg(bytes, &jpeg) && jpeg.size == image.size())
        PictureJpeg = std::make_shared<const QByteArray>(bytes);
    else
        PictureJpeg.reset();
    Picture = std::make_shared<const QImage>(std::move(image));
}

namespace {

// The first of items with this name (letter case aside); nullptr when there is none.
template <typename T> T *findByName(const std::vector<std::unique_ptr<T>> &items, const QString &name)
{
    for (const auto &item : items) {
        if (item->Name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

}   // namespace

RaveComponent *RavePage::Add(std::unique_ptr<RaveComponent> component)
{
    m_components.push_back(std::move(component));
    return m_components.back().get();
}

RaveComponent *RavePage::FindComponent(const QString &name) const
{
    return findByName(m_components, name);
}

RavePage *RaveReport::AddPage(QString name)
{
    m_pages.push_back(std::make_unique<RavePage>(std::move(name)));
    return m_pages.back().get();
}

RavePage *RaveReport::FindPage(const QString &name) const
{
    return findByName(m_pages, name);
}
