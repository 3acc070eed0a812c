#pragma once
// The certificate template: the element catalogue and the statements that read and write
// the tables Template and Textfields.

#include "store/ElementTable.h"
#include "store/SqlStatement.h"

#include <QString>
#include <array>

class ABSQuery;
class SqlRunner;

// One element of a template as the editor holds it: every value as text.
struct TemplateElement
{
    QString element;   // catalogue name, e.g. "DTUrkunde"
    bool visible = true;
    QString contents;   // Inhalt, or the picture file name for BGFile
    QString x;          // PosX, mm
    QString y;          // PosY, mm
    QString l;          // Width, mm
    QString fontName;
    QString fontSize;
    QString fkuz;     // "FK.Z": bold, italic, underlined, centred
    QString colour;   // Farbe, 0x00BBGGRR as decimal
    QString hint;     // shown in the editor only
};

using TemplateElements = std::array<TemplateElement, ElementCount>;

// The catalogue with its defaults (the sample organiser in DTFooterL): the ten text elements
// of ElementTable, then the background picture.
const TemplateElements &ElementCatalogue();

namespace TemplateFlags {
bool ContainsY(const QString &flag);   // upper-cased value contains "Y"
bool EqualsY(const QString &flag);     // upper-cased value is exactly "Y"
QString MakeFkuz(bool bold, bool italic, bool underline, bool centred);
bool FkuzHas(const QString &fkuz, QChar letter);   // letter anywhere in the string
}   // namespace TemplateFlags

namespace TemplateStore {

// "SELECT * FROM Template": the one row of the template, with BackgroundFile.
inline const QString SelectTemplateStatement = QStringLiteral("SELECT * FROM Template");

// "SELECT * FROM Textfields WHERE Element=?" with the element's name bound.
SqlStatement SelectElementStatement(const QString &element);

// The UPDATE of one element as the editor's save sends it: Visible, Inhalt, PosX, PosY, Width,
// FontName, FontSize, the four flags ("Y"/"N"), Farbe, then the element's name in the WHERE,
// every one a bound text value. In the values a double quote becomes a single quote (as the
// editor has always stored it); every other character is kept. The save runs it with
// null-for-empty, so an empty value is stored as NULL.
SqlStatement UpdateElementStatement(const TemplateElement &row);
// "UPDATE Template SET BackgroundFile=?" with the file name bound (quotes as above).
SqlStatement UpdateBackgroundStatement(const QString &fileName);

// Reads Template and Textfields through query (already pointed at the template file) into
// rows. Returns false (rows untouched) when Template cannot be read or has no row; engine
// errors while reading Textfields pass through.
bool Load(ABSQuery &query, TemplateElements &rows);

// Writes every row back: probe, UPDATE where a Textfields row exists, then the Template row.
// An empty value is stored as NULL. An engine error stops the save at that statement and
// passes through.
void Save(ABSQuery &query, const TemplateElements &rows);

}   // namespace TemplateStore
