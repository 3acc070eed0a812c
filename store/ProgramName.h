#pragma once
// The program name (executable file name without folder and extension), which titles the
// standard error display and names the program's settings keys; the windows set it at start.

#include <QString>

namespace lb {

QString programName();
void setProgramName(const QString &name);

}   // namespace lb
