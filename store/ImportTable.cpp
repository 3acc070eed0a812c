/*
 * Gives the fixed name of a text encoding; a value outside the enumeration passes the switch and
 * yields a null string.
 */
#include "store/ImportTable.h"

namespace ImportEncodings {

QString Name(ImportEncoding encoding)
{
    switch (encoding) {
    case ImportEncoding::Automatic: return QStringLiteral("automatisch");
    case ImportEncoding::Utf8: return QStringLiteral("UTF-8");
    case ImportEncoding::Windows1252: return QStringLiteral("Windows-1252");
    case ImportEncoding::Utf16: return QStringLiteral("UTF-16");
    }
    return QString();
}

}   // namespace ImportEncodings
