#pragma once
// Applies the current certificate template to the page of the stored report: the
// background picture over the whole sheet, and position, width, font, colour and alignment
// of the ten text components from their Textfields rows.

#include <QString>

class DataCore;
class TRaveBitmap;

namespace PageLayout {

// An element's box in the engine's inches, from the template's millimetres; f is the units
// factor (centimetres per inch). The top lies 8 mm above PosY; a width below 0.1 mm reaches
// from the left edge to 21 (the left taken in inches).
double ElementLeft(double posX, double f);
double ElementTop(double posY, double f);
double ElementWidth(double width, double left, double f);

// The background picture's box: the whole A4 sheet from its corner (relative to the band).
void PlaceBackground(TRaveBitmap &bitmap, double f);

// Where the background picture is looked for: the template's BackgroundFile in the folder
// of the template file; when no file is there, "UrkundeLeer.jpg" in the program folder.
QString BackgroundPath(const QString &templateFile, const QString &backgroundFile, bool haveTemplateRow,
                       const QString &programFolder);

// Runs once per output command with the template open on core.ABSDB. Engine errors (a
// Textfields row without one of the columns read) and a picture that cannot be decoded
// raise and leave the values applied so far; missing rows or components are skipped.
void ApplyTemplate(DataCore &core);

}   // namespace PageLayout
