/*
 * Implements the report design: pages own their components, reports own their pages, and both are
 * looked up by name. Layout turns a page into a recorded layout that no longer depends on the
 * components, so later changes to the design do not reach it. Pictures are shared with the layout
 * instead of copied.
 */
#include "certificate/ReportComponents.h"

#include "certificate/BaselineJpeg.h"
#include "store/Errors.h"

#include <QDir>
#include <QFile>

// Both members are assigned only after reading and decoding succeed, so a failed load throws and
// leaves the previous picture in place.
void RaveBitmap::LoadJpegFromFile(const QString &path)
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
    // The raw bytes are kept only if the parsed header agrees with the decoded size. Otherwise
    // they are reset, so that bytes of an earlier picture never accompany the new one.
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

// The parameter a data field prints: "Param.DSp1" prints DSp1; other fields print nothing.
QString parameterOf(const QString &dataField)
{
    static const QString prefix = QStringLiteral("Param.");
    // Only the prefix ignores case; the parameter name keeps its spelling: "param.DSp1" gives
    // "DSp1".
    if (dataField.startsWith(prefix, Qt::CaseInsensitive))
        return dataField.mid(prefix.size());
    return QString();
}

}   // namespace

RecordedLayout RavePage::Layout() const
{
    RecordedLayout layout;
    layout.paperWidth = PaperWidth;
    layout.paperHeight = PaperHeight;
    for (const auto &component : m_components) {
        RecordedItem item;
        // Shifts from band to sheet coordinates: a BandLeft of 0.2 and a Left of 1.5 place the
        // item at 1.7 inches.
        item.left = BandLeft + component->Left;
        item.top = BandTop + component->Top;
        item.width = component->Width;
        item.height = component->Height;
        if (const auto *bitmap = dynamic_cast<const RaveBitmap *>(component.get())) {
            item.kind = RecordedItem::Bitmap;
            item.picture = bitmap->Picture;
            // Only the pointers are copied; a later LoadJpegFromFile points the component at new
            // objects and leaves this item's picture as it was.
            item.pictureJpeg = bitmap->PictureJpeg;
        } else if (const auto *text = dynamic_cast<const RaveText *>(component.get())) {
            item.kind = text->IsMemo() ? RecordedItem::Memo : RecordedItem::Text;
            item.parameter = parameterOf(text->DataField);
            item.fontName = text->FontName;
            item.fontSize = text->FontSize;
            item.fontColor = text->FontColor;
            item.bold = text->Bold;
            item.italic = text->Italic;
            item.underline = text->Underline;
            item.justify = text->FontJustify;
        } else if (const auto *qr = dynamic_cast<const RaveQrCode *>(component.get())) {
            // A page without the QR element has no item for it.
            if (qr->Width <= 0)
                continue;
            item.kind = RecordedItem::QrSymbol;
            item.parameter = parameterOf(qr->DataField);
        } else {
            continue;
        }
        // Skipped components leave no gap, so an item's index can differ from its component's.
        // Page texts must follow the item order.
        layout.items.push_back(std::move(item));
    }
    return layout;
}

// The page takes ownership. The component must not be null, since Layout and the name search
// dereference every entry.
RaveComponent *RavePage::Add(std::unique_ptr<RaveComponent> component)
{
    m_components.push_back(std::move(component));
    // This pointer stays valid when the vector grows, because only the owning pointers move.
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
