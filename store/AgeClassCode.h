#pragma once
// The standard age-class code inside a category text of a results list: "Senioren M35
// (35-39 Jahre)" -> "M35", "M U18" -> "MU18", "Frauen" as it stands. A text without a code
// that can be recognised stays whole, so nothing is lost.

#include <QString>

namespace AgeClassCode {

// The code the text holds, or the text itself (trimmed) when it holds none.
QString FromCategory(const QString &category);

}   // namespace AgeClassCode
