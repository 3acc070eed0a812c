/*
 * Reads a template file into a CertificateTemplate value and lays out the page its certificates
 * share. load copies the Textfields rows into elements, adds the extras and the background
 * picture, and finishes with layOut. layOut puts the values on a newly made report page and
 * records its layout, with a parallel list that names the element behind each item. The contents
 * play no part in the layout; printedContents supplies them separately.
 */
#include "certificate/CertificateTemplate.h"

#include "certificate/EmptyValueRules.h"
#include "certificate/PageLayout.h"
#include "certificate/Placeholders.h"
#include "certificate/ReportComponents.h"
#include "certificate/UrkundeReport.h"
#include "store/AbsDatabase.h"
#include "store/Errors.h"
#include "store/SqlRunner.h"
#include "store/TemplateExtras.h"
#include "store/TemplateStore.h"

#include <QFileInfo>

namespace {

constexpr double UnitsFactor = 2.54;   // centimetres per inch

// The query must already stand on the element's row. Only here does present become true, so an
// element without a row keeps false.
CertificateElement readElement(const ABSQuery &row, ElementIndex index)
{
    auto field = [&row](const char *name) { return row.FieldByName(QString::fromLatin1(name)); };
    CertificateElement e;
    e.index = index;
    e.present = true;
    e.x = field("PosX").AsFloat();
    e.y = field("PosY").AsFloat();
    e.width = field("Width").AsFloat();
    e.fontName = field("FontName").AsString();
    e.fontSize = field("FontSize").AsInteger();
    e.colour = field("Farbe").AsInteger();
    e.centred = TemplateFlags::EqualsY(field("Zentriert").AsString());
    e.bold = TemplateFlags::EqualsY(field("Fett").AsString());
    e.italic = TemplateFlags::EqualsY(field("Kursiv").AsString());
    e.underline = TemplateFlags::EqualsY(field("Unterstrichen").AsString());
    // Visible goes through a looser test than the four style flags: a Y somewhere in the text is
    // enough.
    e.visible = TemplateFlags::ContainsY(field("Visible").AsString());
    e.contents = field("Inhalt").AsString();
    return e;
}

void applyElement(const CertificateElement &e, RaveText &text)
{
    text.Left = PageLayout::ElementLeft(e.x, UnitsFactor);
    text.Top = PageLayout::ElementTop(e.y, UnitsFactor);
    // ElementWidth takes the Left set above, so the order of these assignments matters.
    text.Width = PageLayout::ElementWidth(e.width, text.Left, UnitsFactor);
    text.FontName = e.fontName;
    text.FontSize = e.fontSize;
    text.FontColor = e.colour;
    // The height follows from the font size and needs FontSize set first; a memo keeps the height
    // it has from the report.
    if (!text.IsMemo())
        text.Height = UrkundeReport::TextHeightInches(text.FontSize);
    text.FontJustify = e.centred ? PrintJustify::pjCenter : PrintJustify::pjLeft;
    text.Bold = e.bold;
    text.Italic = e.italic;
    text.Underline = e.underline;
}

}   // namespace

QString CertificateElement::printedContents() const
{
    if (!visible)
        return QString();
    // A copy of its own: pages are made on many threads at once, and sharing the template's
    // text would have them all count its users on one spot of memory.
    return Placeholders::TrimmedView(contents).toString();
}

// Each slot carries its own position as index, the same number by which load picks the slot to
// fill.
std::array<CertificateElement, TextElementCount> CertificateTemplate::absentElements()
{
    std::array<CertificateElement, TextElementCount> elements;
    for (int i = 0; i < TextElementCount; ++i)
        elements[size_t(i)].index = ElementIndex(i);
    return elements;
}

CertificateTemplate CertificateTemplate::load(const QString &templatePath, const QString &programFolder)
{
    CertificateTemplate t;
    t.file = templatePath;
    {
        // The inner block ends the life of the query and its connection before the extras are read
        // from the same path.
        ABSDatabase database(QStringLiteral("Urkunden"));
        ABSQuery query(database);
        database.SetDatabaseFileName(templatePath);
        if (!SqlRunner::RunSql(query, SqlRunner::ModeOpen, TemplateStore::SelectTemplateStatement))
            throw ELorbeerblatt(NotReadableText);
        // Has to be read before the loop below reuses the query for the elements.
        t.backgroundFile = query.FieldByName(QStringLiteral("BackgroundFile")).AsString();
        for (const ElementTable::Element &element : ElementTable::Elements) {
            if (SqlRunner::RunSql(query, SqlRunner::ModeOpen,
                                  TemplateStore::SelectElementStatement(QString::fromLatin1(element.name))))
                t.elements[size_t(element.index)] = readElement(query, element.index);
        }
    }
    // The extras (empty-value choices, the QR code element) read once for both.
    const TemplateExtras extras = TemplateExtras::read(templatePath);
    const EmptyValueRules::Rules empty = EmptyValueRules::FromExtras(extras);
    // Done after the loop because readElement replaces the whole element and would reset this
    // choice to its default.
    for (int i = 0; i < TextElementCount; ++i)
        t.elements[size_t(i)].empty = empty[size_t(i)];
    const QString path = PageLayout::BackgroundPath(templatePath, t.backgroundFile, programFolder);
    // A missing picture is no error: the path, the picture and the JPEG bytes then all stay empty.
    if (QFileInfo(path).isFile()) {
        RaveBitmap bitmap(UrkundeReport::BackgroundName);
        bitmap.LoadJpegFromFile(path);
        t.backgroundPath = path;
        t.picture = bitmap.Picture;
        t.pictureJpeg = bitmap.PictureJpeg;
    }
    t.qr = QrElement::FromExtras(extras);
    t.layOut();
    return t;
}

void CertificateTemplate::layOut()
{
    const std::unique_ptr<RaveReport> report = UrkundeReport::Make();
    RavePage &page = *report->Pages().front();
    // The QR code is placed before the components are walked and the layout is recorded, so both
    // see it in its final state.
    qr.PlaceOn(page);
    itemElement.clear();
    for (const auto &component : page.Components()) {
        // Stays -1 unless a branch below finds an element. Every component adds one entry, except
        // a QR code that is not drawn, so that the list keeps step with the layout's items: a
        // picture followed by the first two texts gives -1, 0, 1.
        int element = -1;
        if (auto *bitmap = dynamic_cast<RaveBitmap *>(component.get())) {
            PageLayout::PlaceBackground(*bitmap, UnitsFactor);
            bitmap->Picture = picture;
            bitmap->PictureJpeg = pictureJpeg;
        } else if (dynamic_cast<RaveQrCode *>(component.get())) {
            // Without a drawn QR element the layout has no item for it.
            if (!qr.Drawn())
                continue;
            element = QrItem;
        } else if (auto *text = dynamic_cast<RaveText *>(component.get())) {
            for (int i = 0; i < TextElementCount; ++i) {
                if (QLatin1String(ElementTable::Elements[size_t(i)].name) == text->Name()) {
                    element = i;
                    // An element without a row still gets its number in the list, but its text
                    // keeps the report's design.
                    if (elements[size_t(i)].present)
                        applyElement(elements[size_t(i)], *text);
                    break;
                }
            }
        }
        itemElement.push_back(element);
    }
    // Recorded last, once all values are on the page. Each call makes a new object, so a layout
    // already handed out does not change.
    layout = std::make_shared<const RecordedLayout>(page.Layout());
}
