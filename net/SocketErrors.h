#pragma once
// The English texts the UDP endpoint reports for the system's socket errors.

#include <QString>

// The text for an errno value of a socket call, or the empty text for one without a text.
QString SocketErrorText(int error);
