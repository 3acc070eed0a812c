#pragma once
// Lets GoogleTest show QString values in its failure messages (found through the argument's
// namespace, so it must stand in the global one beside QString).

#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
