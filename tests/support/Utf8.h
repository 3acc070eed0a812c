#pragma once
// Texts the tests write with umlauts and other letters beyond ASCII, as UTF-8 in the source.

#include <QString>

namespace lbtest {

inline QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

}   // namespace lbtest
