#pragma once
// The numeric key filter of the editor's millimetre fields.

#include <QChar>

namespace NumericKeys {

// Backspace, tab, '-' and the digits pass unchanged; every other key becomes QChar(0),
// which discards the key press.
QChar FilterNumericKey(QChar key);

}   // namespace NumericKeys
