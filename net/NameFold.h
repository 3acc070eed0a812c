#pragma once
// Surnames as a runner types them on a phone: compared without letter case, accents,
// spaces or hyphens, with umlauts folded (ä = a = ae, ö = o = oe, ü = u = ue, ß = ss).

#include <QString>

namespace NameFold {

QString Fold(const QString &name);

// Whether the typed text names the surname: its folded letters begin the folded surname and
// are at least three (or the whole surname, when it is shorter).
bool SurnameMatches(const QString &typed, const QString &surname);

}   // namespace NameFold
