#pragma once
// The program's version text, taken from three version-control stamps.

#include <QString>

// The value of a stamp such as "$Version: 01.04 $": the characters after the first colon up
// to the closing " $", without blanks and control characters; the default when none remain.
QString StampValue(const QString &defaultValue, const QString &stamp);

// "01.04 (2019-OCT-10; 18:56)": version, date and time of the stamps.
QString VersionText();
