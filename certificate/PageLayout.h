#pragma once
// Applies the current certificate template to the page of the stored report: the
// background picture over the whole sheet, and position, width, font, colour and alignment
// of the ten text components from their Textfields rows.

#include <QString>

class TDataCore;

namespace PageLayout {

// Where the background picture is looked for: the template's BackgroundFile in the folder
// of the template file; when no file is there, "UrkundeLeer.jpg" in the program folder.
QString BackgroundPath(const QString &templateFile, const QString &backgroundFile, bool haveTemplateRow,
                       const QString &programFolder);

// Runs once per output command with the template open on core.ABSDB. Engine errors (a
// Textfields row without one of the columns read) and a picture that cannot be decoded
// raise and leave the values applied so far; missing rows or components are skipped.
void ApplyTemplate(TDataCore &core);

}   // namespace PageLayout
