#pragma once
// Where a template puts things on the page: an element's box from its millimetres, the
// background picture over the whole sheet, and where that picture is looked for.

#include <QString>

class RaveBitmap;

namespace PageLayout {

// An element's box in the engine's inches, from the template's millimetres; f is the units
// factor (centimetres per inch). The top lies 8 mm above PosY; a width below 0.1 mm reaches
// from the left edge to 21 (the left taken in inches).
double ElementLeft(double posX, double f);
double ElementTop(double posY, double f);
double ElementWidth(double width, double left, double f);

// The background picture's box: the whole A4 sheet from its corner (relative to the band).
void PlaceBackground(RaveBitmap &bitmap, double f);

// Where the background picture is looked for: the template's BackgroundFile in the folder
// of the template file; when no file is there, "UrkundeLeer.jpg" in the program folder.
QString BackgroundPath(const QString &templateFile, const QString &backgroundFile, const QString &programFolder);

}   // namespace PageLayout
