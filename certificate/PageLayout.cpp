#include "certificate/PageLayout.h"

#include "certificate/ReportComponents.h"

#include <QDir>
#include <QFileInfo>

namespace PageLayout {

namespace {

const QString FallbackPicture = QStringLiteral("UrkundeLeer.jpg");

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

void PlaceBackground(RaveBitmap &bitmap, double f)
{
    // Relative to the band origin (6 mm, 5 mm): the picture covers A4 from the sheet's corner.
    bitmap.Top = -0.5 / f;
    bitmap.Left = -0.6 / f;
    bitmap.Height = 29.7 / f;
    bitmap.Width = 21.0 / f;
}

QString BackgroundPath(const QString &templateFile, const QString &backgroundFile, const QString &programFolder)
{
    const QString fallback = QDir(programFolder).filePath(FallbackPicture);
    // An empty name leaves the template folder itself, which is no file.
    const QString path = QFileInfo(templateFile).path() + QLatin1Char('/') + backgroundFile;
    return QFileInfo(path).isFile() ? path : fallback;
}

}   // namespace PageLayout
