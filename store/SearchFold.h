#pragma once
// The form in which the results window's search compares names: case folded and umlauts
// spelt out, so that "schafer", "schaefer" and "Schäfer" find one another (ä = a = ae,
// ö = o = oe, ü = u = ue, ß = ss) and accents do not count ("jose" finds "José").

#include <QString>

namespace lb {

QString searchFold(const QString &text);

}   // namespace lb
