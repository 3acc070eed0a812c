#pragma once
// The program's own pictures, drawn as vectors at the size asked for, so they stay crisp on
// 25 x 25 toolbar buttons and on screens of any pixel density.

#include <QIcon>

namespace ProgramIcons {

QIcon NewFromTemplate();   // sheet with a green plus
QIcon Open();              // open folder
QIcon Config();            // gear wheel
QIcon SelectPrinter();     // printer with a pointing hand mark
QIcon Print();             // printer with a certificate
QIcon WebExport();         // globe
QIcon Exit();              // door with an arrow
QIcon Application();       // laurel wreath around a medal

}   // namespace ProgramIcons
