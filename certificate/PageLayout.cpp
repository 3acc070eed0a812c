#include "certificate/PageLayout.h"

#include "certificate/DataCore.h"
#include "certificate/UrkundeReport.h"
#include "store/ElementTable.h"
#include "store/TemplateStore.h"

#include <QDir>
#include <QFileInfo>

namespace PageLayout {

namespace {

const QString FallbackPicture = QStringLiteral("UrkundeLeer.jpg");

void applyBackground(DataCore &core, TRaveBitmap &bitmap)
{
    PlaceBackground(bitmap, core.RvSys.UnitsFactor);

    QString backgroundFile;
    const bool haveRow =
        core.QOMSQL.RunSql(core.ABSQMain, TQOMMySQLTools::ModeOpen, TemplateStore::SelectTemplateStatement);
    if (haveRow)
        backgroundFile = core.ABSQMain.FieldByName(QStringLiteral("BackgroundFile")).AsString();

    const QString path = BackgroundPath(core.ABSDB.DatabaseFileName(), backgroundFile, haveRow, core.ProgramFolder());
    // Without any picture file the bitmap keeps the picture of the last command.
    if (QFileInfo(path).isFile())
        bitmap.LoadJpegFromFile(path);
}

void applyElement(DataCore &core, TRaveText &text)
{
    const ABSQuery &row = core.ABSQMain;
    auto field = [&row](const char *name) { return row.FieldByName(QString::fromLatin1(name)); };
    const double f = core.RvSys.UnitsFactor;

    // Each value is applied as soon as it is read: an error leaves the earlier ones in place.
    text.Left = ElementLeft(field("PosX").AsFloat(), f);
    text.Top = ElementTop(field("PosY").AsFloat(), f);
    text.Width = ElementWidth(field("Width").AsFloat(), text.Left, f);

    text.FontName = field("FontName").AsString();
    text.FontSize = field("FontSize").AsInteger();
    text.FontColor = field("Farbe").AsInteger();
    if (!text.IsMemo())
        text.Height = UrkundeReport::TextHeightInches(text.FontSize);

    text.FontJustify =
        TemplateFlags::EqualsY(field("Zentriert").AsString()) ? TPrintJustify::pjCenter : TPrintJustify::pjLeft;
    text.Bold = TemplateFlags::EqualsY(field("Fett").AsString());
    text.Italic = TemplateFlags::EqualsY(field("Kursiv").AsString());
    text.Underline = TemplateFlags::EqualsY(field("Unterstrichen").AsString());
}

}   // namespace

double ElementLeft(double posX, double f)
{
    return posX * 0.1 / f;
}

double ElementTop(double posY, double f)
{
    return (posY * 0.1 - 0.8) / f;
}

double ElementWidth(double width, double left, double f)
{
    const double w = width * 0.1;
    return w >= 0.01 ? w / f : (21.0 - left) / f;
}

void PlaceBackground(TRaveBitmap &bitmap, double f)
{
    // Relative to the band origin (6 mm, 5 mm): the picture covers A4 from the sheet's corner.
    bitmap.Top = -0.5 / f;
    bitmap.Left = -0.6 / f;
    bitmap.Height = 29.7 / f;
    bitmap.Width = 21.0 / f;
}

QString BackgroundPath(const QString &templateFile, const QString &backgroundFile, bool haveTemplateRow,
                       const QString &programFolder)
{
    const QString fallback = QDir(programFolder).filePath(FallbackPicture);
    if (!haveTemplateRow)
        return fallback;
    // An empty name leaves the template folder itself, which is no file.
    const QString path = QFileInfo(templateFile).path() + QLatin1Char('/') + backgroundFile;
    return QFileInfo(path).isFile() ? path : fallback;
}

void ApplyTemplate(DataCore &core)
{
    TRvProject &project = core.RvPUrkunden;
    project.SelectReport(UrkundeReport::ReportName);
    RavePage *page = project.FindPage(UrkundeReport::ReportName + QLatin1Char('.') + UrkundeReport::PageName);
    if (!page)
        return;

    if (auto *bitmap = dynamic_cast<TRaveBitmap *>(project.FindRaveComponent(UrkundeReport::BackgroundName, page)))
        applyBackground(core, *bitmap);

    // In catalogue order.
    for (const ElementTable::Element &element : ElementTable::Elements) {
        const QString name = QString::fromLatin1(element.name);
        RaveComponent *component = project.FindRaveComponent(name, page);
        TRaveText *text =
            element.memo ? dynamic_cast<TRaveDataMemo *>(component) : dynamic_cast<TRaveText *>(component);
        if (!text)
            continue;
        if (!core.QOMSQL.RunSql(core.ABSQMain, TQOMMySQLTools::ModeOpen, TemplateStore::SelectElementStatement(name)))
            continue;
        applyElement(core, *text);
    }
}

}   // namespace PageLayout
