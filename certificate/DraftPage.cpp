/*
 * Turns the editor's text rows into a laid-out certificate and answers from it what a row or a
 * whole page prints. SetRows rebuilds the template and the two tables that link list rows and
 * layout items; Text and Page work from that state, so values given to SetResultsUrl or SetQr take
 * effect with the next SetRows. When the normal filling throws, both fall back to simpler results
 * instead of passing the error to the editor.
 */
#include "certificate/DraftPage.h"

#include "certificate/CertificatePage.h"
#include "certificate/PageLayout.h"
#include "certificate/Placeholders.h"
#include "certificate/ProjectSecret.h"

#include <QFile>
#include <QFileInfo>

namespace {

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

// Unlike length(), empty text gives the fallback here, and so does a fraction: a font size of
// "10.5" becomes 12.
int whole(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

CertificateElement elementOf(const TemplateElement &row, ElementIndex index)
{
    CertificateElement e;
    e.index = index;
    e.present = true;
    e.visible = row.visible;
    e.contents = row.contents;
    e.x = length(row.x, 1);
    e.y = length(row.y, 1000);
    e.width = length(row.l, 20);
    e.fontName = row.fontName;
    e.fontSize = whole(row.fontSize, 12);
    e.colour = whole(row.colour, 0);
    e.centred = TemplateFlags::FkuzHas(row.fkuz, u'Z');
    e.bold = TemplateFlags::FkuzHas(row.fkuz, u'F');
    e.italic = TemplateFlags::FkuzHas(row.fkuz, u'K');
    e.underline = TemplateFlags::FkuzHas(row.fkuz, u'U');
    return e;
}

}   // namespace

void DraftPage::SetRows(const TemplateElements &rows, const QString &templateFile, const QString &programFolder)
{
    m_rows = rows;
    // Rows that get no layout item keep -1, which ItemOfRow passes on to its caller.
    m_itemOfRow.fill(-1);
    m_rowOfItem.clear();

    m_template.file = templateFile;
    m_template.backgroundFile = rows[ElBGFile].contents;
    m_template.backgroundPath = PageLayout::BackgroundPath(templateFile, rows[ElBGFile].contents, programFolder);
    m_template.picture = picture(m_template.backgroundPath);
    for (int r = 0; r < TextElementCount; ++r) {
        m_template.elements[size_t(r)] = elementOf(rows[size_t(r)], ElementIndex(r));
        // elementOf returns a new element, so the rule kept in m_empty must be put back after
        // every rebuild.
        m_template.elements[size_t(r)].empty = m_empty[size_t(r)];
    }
    // The QR element and the codes as the print run makes them; a template that cannot be
    // read has none (the editor says so when it saves).
    m_template.qr = QrElement();
    QByteArray secret;
    try {
        // The QR element is read before the secret, so a failing secret leaves the element in
        // place and only the secret empty.
        m_template.qr = m_qrSet ? m_qrValues : QrElement::Read(templateFile);
        secret = ProjectSecret::Read(templateFile);
    } catch (const std::exception &) {}
    m_template.extras.Set(secret, m_resultsUrl);
    // Runs once elements, picture, QR element and extras are set, and before itemElement is read
    // for the tables below.
    m_template.layOut();

    // QrRow is tested before the sign, so that it is not taken for the background even if it is
    // negative; other negative entries stand for the picture.
    for (const int element : m_template.itemElement)
        m_rowOfItem.push_back(element == QrRow ? QrRow : element < 0 ? int(ElBGFile) : element);
    // The inverse table: if the items stand for rows ElBGFile, 0 and 2, row 2 gets item 2 and row
    // 1 stays at -1.
    for (size_t i = 0; i < m_rowOfItem.size(); ++i) {
        if (m_rowOfItem[i] >= 0)
            m_itemOfRow[size_t(m_rowOfItem[i])] = int(i);
    }
}

void DraftPage::SetEmptyValues(const EmptyValueRules::Rules &rules)
{
    // Kept for later SetRows calls and also written into the present elements, so Text follows the
    // new rules without a new layout.
    m_empty = rules;
    for (int r = 0; r < TextElementCount; ++r)
        m_template.elements[size_t(r)].empty = rules[size_t(r)];
}

int DraftPage::RowOfItem(int item) const
{
    return item >= 0 && item < int(m_rowOfItem.size()) ? m_rowOfItem[size_t(item)] : -1;
}

int DraftPage::ItemOfRow(int row) const
{
    return row >= 0 && row < ElementCount ? m_itemOfRow[size_t(row)] : -1;
}

QString DraftPage::Text(int row, const ResultRow *athlete) const
{
    static const ResultRow none;
    const PageFit fit {athlete == nullptr};
    try {
        return certificateText(m_template, row, athlete ? *athlete : none, fit);
    } catch (const std::exception &) {
        // No secret yet for "[Prüfcode]" (made by the first print run): the values alone.
        if (row < 0 || row >= TextElementCount || !m_template.elements[size_t(row)].present)
            return QString();
        const CertificateElement &e = m_template.elements[size_t(row)];
        return Placeholders::FillPlaceholders(
            e.printedContents(), [athlete](const QString &column) { return athlete->value(column); }, e.empty);
    }
}

RecordedPage DraftPage::Page(const ResultRow *athlete) const
{
    static const ResultRow none;
    const PageFit fit {athlete == nullptr};
    try {
        return certificatePage(m_template, athlete ? *athlete : none, fit);
    } catch (const std::exception &) {
        // No secret yet: the texts without codes, and no QR code, which would need one.
        RecordedPage page;
        page.layout = m_template.layout;
        // One text per layout item, blank for the picture and the QR code, so that positions in
        // texts still match the items of the layout.
        for (const int row : m_rowOfItem)
            page.texts.append(row == int(ElBGFile) || row == QrRow ? QString() : Text(row, athlete));
        return page;
    }
}

std::shared_ptr<const QImage> DraftPage::picture(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    // Path, time and size together decide whether the picture is still current; a file replaced
    // under the same name is read again when its time or size differs.
    if (path == m_picturePath && info.lastModified() == m_pictureTime && info.size() == m_pictureSize)
        return m_picture;
    // The key is stored before reading, so a file that cannot be decoded is remembered as null and
    // not read again until it changes.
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
