/*
 * Moves the elements of a template between its database tables and a set of rows in memory. The
 * catalogue supplies the default rows; loading overlays stored values on the rows handed in, and
 * saving updates the stored rows, both matched by element name. Bold, italic, underline and
 * centring are four Y/N columns in the file but one four-character text in memory, so each
 * direction converts them. The background's file name travels in the contents of its own element,
 * yet is stored in the Template table.
 */
#include "store/TemplateStore.h"

#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"

namespace {

// Flags are compared after upper-casing ASCII letters only.
QString upperAscii(const QString &text)
{
    // QString::toUpper would also change letters beyond ASCII and could lengthen the text (ß
    // becomes SS); here the length stays and only a to z move, "y" to "Y".
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

TemplateElement catalogueRow(const ElementTable::Element &e)
{
    TemplateElement row;
    row.element = QString::fromLatin1(e.name);
    row.visible = true;
    row.contents = QString::fromUtf8(e.contents);
    row.x = QString::fromLatin1(e.x);
    row.y = QString::fromLatin1(e.y);
    row.l = QString::fromLatin1(e.width);
    row.fontName = QString::fromLatin1(e.fontName);
    row.fontSize = QString::fromLatin1(e.fontSize);
    row.fkuz = QString::fromLatin1(e.fkuz);
    row.colour = QString::fromLatin1(e.colour);
    row.hint = QString::fromUtf8(e.hint);
    return row;
}

TemplateElements makeCatalogue()
{
    TemplateElements catalogue;
    // Each entry lands at its own index, so the order of the table does not matter, but an index
    // must be a valid position in the catalogue.
    for (const ElementTable::Element &e : ElementTable::Elements)
        catalogue[size_t(e.index)] = catalogueRow(e);
    // Filled after the loop, so these three values win over what the table may have put in this
    // slot.
    TemplateElement &background = catalogue[ElBGFile];
    background.element = QStringLiteral("BGFile");
    background.contents = QStringLiteral("UrkundeGruen.jpg");
    background.hint = QStringLiteral("Dateiname des Hintergrundbilds");
    return catalogue;
}

}   // namespace

const TemplateElements &ElementCatalogue()
{
    // Built once, on the first call; the reference stays valid until the program ends.
    static const TemplateElements catalogue = makeCatalogue();
    return catalogue;
}

namespace TemplateFlags {

// The loose test, used when loading: "y" and "Yes" both count as set, while "N" and an empty text
// do not.
bool ContainsY(const QString &flag)
{
    return upperAscii(flag).contains(QLatin1Char('Y'));
}

// The strict test: "y" passes, "Yes" and " Y" do not.
bool EqualsY(const QString &flag)
{
    return upperAscii(flag) == QLatin1String("Y");
}

QString MakeFkuz(bool bold, bool italic, bool underline, bool centred)
{
    // Every letter has a fixed place and a dot marks an unset one: bold and centred alone give
    // "F..Z".
    QString fkuz = QStringLiteral("....");
    if (bold)
        fkuz[0] = QLatin1Char('F');
    if (italic)
        fkuz[1] = QLatin1Char('K');
    if (underline)
        fkuz[2] = QLatin1Char('U');
    if (centred)
        fkuz[3] = QLatin1Char('Z');
    return fkuz;
}

// Looks for the letter at any position and minds its case: "F..Z" has 'Z' but not 'z'.
bool FkuzHas(const QString &fkuz, QChar letter)
{
    return fkuz.contains(letter);
}

}   // namespace TemplateFlags

namespace TemplateStore {

namespace {
// A value as the editor stores it: a double quote becomes a single one, as the editor's files
// have always shown it; every other character is kept.
QString stored(const QString &value)
{
    if (!value.contains(QLatin1Char('"')))
        return value;
    QString copy = value;
    return copy.replace(QLatin1Char('"'), QLatin1Char('\''));
}

// Undoes MakeFkuz for one column: with "F..Z", 'F' gives "Y" and 'K' gives "N".
QString flag(const QString &fkuz, char letter)
{
    return TemplateFlags::FkuzHas(fkuz, QLatin1Char(letter)) ? QStringLiteral("Y") : QStringLiteral("N");
}
}   // namespace

SqlStatement SelectElementStatement(const QString &element)
{
    return SqlStatement(QStringLiteral("SELECT * FROM Textfields WHERE Element=?"), {element});
}

SqlStatement UpdateElementStatement(const TemplateElement &row)
{
    // Thirteen markers, bound by position: a column added here needs its value at the same place
    // in the list below. The element name comes last and is bound unchanged, so that it finds the
    // same row as SelectElementStatement.
    static const QString update = QStringLiteral(
        "UPDATE Textfields SET Visible=?, Inhalt=?, PosX=?, PosY=?, Width=?, FontName=?, FontSize=?, Fett=?, "
        "Kursiv=?, Unterstrichen=?, zentriert=?, Farbe=? WHERE Element=?");
    return SqlStatement(update,
                        {row.visible ? QStringLiteral("Y") : QStringLiteral("N"), stored(row.contents), stored(row.x),
                         stored(row.y), stored(row.l), stored(row.fontName), stored(row.fontSize), flag(row.fkuz, 'F'),
                         flag(row.fkuz, 'K'), flag(row.fkuz, 'U'), flag(row.fkuz, 'Z'), stored(row.colour),
                         row.element});
}

SqlStatement UpdateBackgroundStatement(const QString &fileName)
{
    // Without a WHERE, every row of Template receives the name.
    return SqlStatement(QStringLiteral("UPDATE Template SET BackgroundFile=?"), {stored(fileName)});
}

bool Load(ABSQuery &query, TemplateElements &rows)
{
    // Filled as a copy and handed over only at the end, so the caller's rows stay untouched when
    // false is returned or an error is thrown.
    TemplateElements loaded = rows;
    // An engine error while reading Template counts as "not loaded", like an empty table; one
    // raised by the Textfields query further down passes to the caller.
    try {
        if (!SqlRunner::RunSql(query, SqlRunner::ModeOpen, SelectTemplateStatement))
            return false;
        loaded[ElBGFile].contents = query.FieldByName(QStringLiteral("BackgroundFile")).AsString();
    } catch (const EABSError &) {
        return false;
    }

    // An empty Textfields is no failure: the rows then keep the values they came with, apart from
    // the background.
    if (SqlRunner::RunSql(query, SqlRunner::ModeOpen, QStringLiteral("SELECT * FROM Textfields"))) {
        for (; !query.Eof(); query.Next()) {
            const QString name = query.FieldByName(QStringLiteral("Element")).AsString();
            for (TemplateElement &e : loaded) {
                // Names must match exactly, case included. A stored name without a counterpart is
                // ignored, and of two stored rows with the same name the later one wins.
                if (e.element != name)
                    continue;
                auto text = [&](const char *column) { return query.FieldByName(QLatin1String(column)).AsString(); };
                e.visible = TemplateFlags::ContainsY(text("Visible"));
                e.contents = text("Inhalt");
                e.x = text("PosX");
                e.y = text("PosY");
                e.l = text("Width");
                e.fontName = text("FontName");
                e.fontSize = text("FontSize");
                e.colour = text("Farbe");
                e.fkuz = TemplateFlags::MakeFkuz(
                    TemplateFlags::ContainsY(text("Fett")), TemplateFlags::ContainsY(text("Kursiv")),
                    TemplateFlags::ContainsY(text("Unterstrichen")), TemplateFlags::ContainsY(text("Zentriert")));
                break;
            }
        }
    }
    rows = loaded;
    return true;
}

void Save(ABSQuery &query, const TemplateElements &rows)
{
    for (const TemplateElement &row : rows) {
        // The SELECT only tells whether the element has a stored row; one that has none is
        // skipped, not inserted. Empty texts are written as NULL.
        if (SqlRunner::RunSql(query, SqlRunner::ModeOpen, SelectElementStatement(row.element)))
            SqlRunner::RunSql(query, SqlRunner::ModeExecute, UpdateElementStatement(row), true);
        // Runs even when Textfields has no such row, since Load takes the name from Template.
        if (row.element == QLatin1String("BGFile"))
            SqlRunner::RunSql(query, SqlRunner::ModeExecute, UpdateBackgroundStatement(row.contents), true);
    }
}

}   // namespace TemplateStore
