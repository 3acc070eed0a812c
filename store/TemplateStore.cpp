#include "store/TemplateStore.h"

#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"

namespace {

// Flags are compared after upper-casing ASCII letters only.
QString upperAscii(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

TemplateElement element(const char *name, const QString &contents, const char *x, const char *y, const char *l,
                        const char *font, const char *size, const char *fkuz, const char *colour, const QString &hint)
{
    TemplateElement e;
    e.element = QString::fromLatin1(name);
    e.visible = true;
    e.contents = contents;
    e.x = QString::fromLatin1(x);
    e.y = QString::fromLatin1(y);
    e.l = QString::fromLatin1(l);
    e.fontName = QString::fromLatin1(font);
    e.fontSize = QString::fromLatin1(size);
    e.fkuz = QString::fromLatin1(fkuz);
    e.colour = QString::fromLatin1(colour);
    e.hint = hint;
    return e;
}

}   // namespace

const TemplateElements &ElementCatalogue()
{
    static const TemplateElements catalogue = {{
        element("DTUrkunde", QStringLiteral("Urkunde"), "0", "60", "210", "Arial", "96", "FK.Z", "6790488",
                QStringLiteral("Text \"Urkunde\"")),
        element("DTEvent", QStringLiteral("[Wettkampf]"), "0", "108", "210", "Arial", "42", "FK.Z", "6790488",
                QStringLiteral("Bezeichner des Wettkampfs")),
        element("DTSubEvent", QStringLiteral("[Lauf]"), "0", "128", "210", "Arial", "36", "FK.Z", "0",
                QStringLiteral("Bezeichner des Wettbewerbs")),
        element("DSp0", QStringLiteral("[Vorname] [Name]"), "0", "156", "210", "Arial", "28", "FK.Z", "0",
                QStringLiteral("Name, Staffel- Bezeichner, ...")),
        element("DSp1", QStringLiteral("[Verein]"), "0", "168", "210", "Arial", "22", ".K.Z", "0",
                QStringLiteral("Nation, Verein, Team, ...")),
        element("DSp2", QStringLiteral("[Leistung]"), "60", "200", "210", "Arial", "32", "F...", "0",
                QStringLiteral("Zeit, Weite, Höhe, Strecke ...")),
        element("DSp3", QStringLiteral("[Platz]. Platz"), "60", "178", "50", "Arial", "28", "FK.Z", "0",
                QStringLiteral("Platzierungs- Bezeichner")),
        element("DMResults", QStringLiteral("(AK [AK]: [AKPlatz]. Platz)"), "120", "181", "210", "Arial", "16", "....",
                "0", QStringLiteral("Einzelheiten, auch mehrzeilig (z.B. Mehrkampf, Staffel, ...)")),
        element("DTFooterL", QStringLiteral("LG Lindenhain 1978 e.V."), "10", "287", "90", "Arial", "16", ".K..", "0",
                QStringLiteral("Name, Ort des Veranstalters")),
        element("DTFooterR", QStringLiteral("[Datum]"), "135", "282", "120", "Arial", "28", "F...", "0",
                QStringLiteral("Fußzeile, Datum")),
        element("BGFile", QStringLiteral("UrkundeGruen.jpg"), "", "", "", "", "", "", "",
                QStringLiteral("Dateiname des Hintergrundbilds")),
    }};
    return catalogue;
}

namespace TemplateFlags {

bool ContainsY(const QString &flag)
{
    return upperAscii(flag).contains(QLatin1Char('Y'));
}

bool EqualsY(const QString &flag)
{
    return upperAscii(flag) == QLatin1String("Y");
}

QString MakeFkuz(bool bold, bool italic, bool underline, bool centred)
{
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

bool FkuzHas(const QString &fkuz, QChar letter)
{
    return fkuz.contains(letter);
}

}   // namespace TemplateFlags

namespace TemplateStore {

namespace {
QString quoted(const QString &value)
{
    return QLatin1Char('"') + TQOMMySQLTools::EscapeForSql(value) + QLatin1Char('"');
}

QString flag(const QString &fkuz, char letter)
{
    return TemplateFlags::FkuzHas(fkuz, QLatin1Char(letter)) ? QStringLiteral("\"Y\"") : QStringLiteral("\"N\"");
}
}   // namespace

QString SelectElementStatement(const QString &element)
{
    return QStringLiteral("SELECT * FROM Textfields WHERE Element=\"") + element + QStringLiteral("\";");
}

QString UpdateElementStatement(const TemplateElement &row)
{
    QString sql = QStringLiteral("UPDATE Textfields SET");
    sql += row.visible ? QStringLiteral(" Visible=\"Y\"") : QStringLiteral(" Visible=\"N\"");
    sql += QStringLiteral(", Inhalt=") + quoted(row.contents);
    sql += QStringLiteral(", PosX=") + quoted(row.x);
    sql += QStringLiteral(", PosY=") + quoted(row.y);
    sql += QStringLiteral(", Width=") + quoted(row.l);
    sql += QStringLiteral(", FontName=") + quoted(row.fontName);
    sql += QStringLiteral(", FontSize=") + quoted(row.fontSize);
    sql += QStringLiteral(", Fett=") + flag(row.fkuz, 'F');
    sql += QStringLiteral(", Kursiv=") + flag(row.fkuz, 'K');
    sql += QStringLiteral(", Unterstrichen=") + flag(row.fkuz, 'U');
    sql += QStringLiteral(", zentriert=") + flag(row.fkuz, 'Z');
    sql += QStringLiteral(", Farbe=") + quoted(row.colour);
    sql += QStringLiteral(" WHERE Element=\"") + row.element + QStringLiteral("\";");
    return sql;
}

QString UpdateBackgroundStatement(const QString &fileName)
{
    return QStringLiteral("UPDATE Template SET BackgroundFile=") + quoted(fileName) + QLatin1Char(';');
}

bool Load(TQOMMySQLTools &sql, TABSQuery &query, TemplateElements &rows)
{
    TemplateElements loaded = rows;
    try {
        if (!sql.RunSql(query, TQOMMySQLTools::ModeOpen, QStringLiteral("SELECT * FROM Template")))
            return false;
        loaded[ElBGFile].contents = query.FieldByName(QStringLiteral("BackgroundFile")).AsString();
    } catch (const EABSError &) {
        return false;
    }

    if (sql.RunSql(query, TQOMMySQLTools::ModeOpen, QStringLiteral("SELECT * FROM Textfields"))) {
        for (; !query.Eof(); query.Next()) {
            const QString name = query.FieldByName(QStringLiteral("Element")).AsString();
            for (TemplateElement &e : loaded) {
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

void Save(TQOMMySQLTools &sql, TABSQuery &query, const TemplateElements &rows)
{
    for (const TemplateElement &row : rows) {
        if (sql.RunSql(query, TQOMMySQLTools::ModeOpen, SelectElementStatement(row.element)))
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, UpdateElementStatement(row), true);
        if (row.element == QLatin1String("BGFile"))
            sql.RunSql(query, TQOMMySQLTools::ModeExecute, UpdateBackgroundStatement(row.contents), true);
    }
}

}   // namespace TemplateStore
