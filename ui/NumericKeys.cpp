/*
 * Compares UTF-16 codes, so digits of other scripts are discarded like letters.
 */
#include "ui/NumericKeys.h"

namespace NumericKeys {

QChar FilterNumericKey(QChar key)
{
    const char16_t c = key.unicode();
    if (c == 8 || c == 9 || c == u'-' || (c >= u'0' && c <= u'9'))
        return key;
    return QChar(0);
}

}   // namespace NumericKeys
