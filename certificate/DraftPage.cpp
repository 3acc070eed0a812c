#include "certificate/DraftPage.h"

#include "certificate/PageLayout.h"
#include "certificate/Placeholders.h"
#include "certificate/ProjectSecret.h"
#include "certificate/ReportComponents.h"
#include "certificate/RvProject.h"
#include "certificate/UrkundeReport.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr double UnitsFactor = 2.54;   // centimetres per inch, as the printer's

// A length of the list (millimetres, fractions allowed, empty as 0); fallback when no number.
double length(const QString &text, double fallback)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? value : fallback;
}

int whole(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void applyRow(TRaveText &text, const TemplateElement &row)
{
    text.Left = PageLayout::ElementLeft(length(row.x, 1), UnitsFactor);
    text.Top = PageLayout::ElementTop(length(row.y, 1000), UnitsFactor);
    text.Width = PageLayout::ElementWidth(length(row.l, 20), text.Left, UnitsFactor);
    text.FontName = row.fontName;
    text.FontSize = whole(row.fontSize, 12);
    text.FontColor = whole(row.colour, 0);
    if (!text.IsMemo())
        text.Height = UrkundeReport::TextHeightInches(text.FontSize);
    text.FontJustify = TemplateFlags::FkuzHas(row.fkuz, u'Z') ? TPrintJustify::pjCenter : TPrintJustify::pjLeft;
    text.Bold = TemplateFlags::FkuzHas(row.fkuz, u'F');
    text.Italic = TemplateFlags::FkuzHas(row.fkuz, u'K');
    text.Underline = TemplateFlags::FkuzHas(row.fkuz, u'U');
}

}   // namespace

void DraftPage::SetRows(const TemplateElements &rows, const QString &templateFile, const QString &programFolder)
{
    m_rows = rows;
    m_itemOfRow.fill(-1);
    m_rowOfItem.clear();

    const std::unique_ptr<RaveReport> report = UrkundeReport::Make();
    RavePage &page = *report->Pages().front();
    // The QR element and the codes as the print run makes them; a template that cannot be
    // read has none (the editor says so when it saves).
    m_qr = QrElement();
    QByteArray secret;
    try {
        m_qr = m_qrSet ? m_qrValues : QrElement::Read(templateFile);
        secret = ProjectSecret::Read(templateFile);
    } catch (const std::exception &) {}
    m_extras.Set(secret, m_resultsUrl);
    m_qr.PlaceOn(page);
    for (const auto &component : page.Components()) {
        int row = -1;
        if (dynamic_cast<TRaveQrCode *>(component.get())) {
            if (!m_qr.Drawn())
                continue;   // the layout has no item for it
            row = QrRow;
        } else if (auto *bitmap = dynamic_cast<TRaveBitmap *>(component.get())) {
            row = ElBGFile;
            PageLayout::PlaceBackground(*bitmap, UnitsFactor);
            bitmap->Picture =
                picture(PageLayout::BackgroundPath(templateFile, rows[ElBGFile].contents, true, programFolder));
        } else if (auto *text = dynamic_cast<TRaveText *>(component.get())) {
            for (int r = 0; r < TextElementCount; ++r) {
                if (rows[r].element == text->Name()) {
                    row = r;
                    applyRow(*text, rows[r]);
                    break;
                }
            }
        }
        m_rowOfItem.push_back(row);
    }
    m_layout = std::make_shared<const RecordedLayout>(TRvProject::LayoutOf(page));
    for (size_t i = 0; i < m_rowOfItem.size(); ++i)
        if (m_rowOfItem[i] >= 0)
            m_itemOfRow[size_t(m_rowOfItem[i])] = int(i);
}

int DraftPage::RowOfItem(int item) const
{
    return item >= 0 && item < int(m_rowOfItem.size()) ? m_rowOfItem[size_t(item)] : -1;
}

int DraftPage::ItemOfRow(int row) const
{
    return row >= 0 && row < ElementCount ? m_itemOfRow[size_t(row)] : -1;
}

QString DraftPage::Text(int row, const ValuesOf &valueOf) const
{
    if (row < 0 || row >= TextElementCount)
        return QString();
    const TemplateElement &e = m_rows[size_t(row)];
    const QString content =
        Placeholders::ElementContent(e.visible ? QStringLiteral("Y") : QStringLiteral("N"), e.contents);
    if (!valueOf)
        return content;
    if (row == ElDTUrkunde)
        return Placeholders::FillTitle(content);
    try {
        return m_extras.Fill(content, valueOf, m_empty[size_t(row)]);
    } catch (const std::exception &) {
        // No secret yet for "[Prüfcode]" (made by the first print run): the values alone.
        return Placeholders::FillPlaceholders(content, valueOf, m_empty[size_t(row)]);
    }
}

RecordedPage DraftPage::Page(const ValuesOf &valueOf) const
{
    RecordedPage page;
    page.layout = m_layout;
    for (size_t i = 0; i < m_rowOfItem.size(); ++i) {
        const int row = m_rowOfItem[i];
        page.texts.append(row == ElBGFile ? QString() : row == QrRow ? qrText(valueOf) : Text(row, valueOf));
    }
    return page;
}

QString DraftPage::qrText(const ValuesOf &valueOf) const
{
    const QString content = m_qr.content.trimmed();
    if (!valueOf)
        return content;
    try {
        return m_extras.Fill(content, valueOf);
    } catch (const std::exception &) {
        // No secret yet (made by the first print run): the code cannot be shown.
        return QString();
    }
}

std::shared_ptr<const QImage> DraftPage::picture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    if (path == m_picturePath && info.lastModified() == m_pictureTime && info.size() == m_pictureSize)
        return m_picture;
    m_picturePath = path;
    m_pictureTime = info.lastModified();
    m_pictureSize = info.size();
    m_picture.reset();
    // Read as JPEG whatever its name, as the print run does.
    QFile file(path);
    QImage image;
    if (file.open(QIODevice::ReadOnly) && image.loadFromData(file.readAll(), "JPEG") && !image.isNull())
        m_picture = std::make_shared<const QImage>(std::move(image));
    return m_picture;
}
