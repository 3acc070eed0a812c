#pragma once
// Translation of the system's socket error numbers (errno) into the Windows Sockets codes
// whose texts the endpoint reports, so that one error table serves every platform.

namespace lbnet {

// The Windows Sockets code for an errno value, or 0 when the table has no counterpart.
// A refused connection met while reading is the same event as a reset one (10054).
int WsaCodeFromErrno(int error, bool whileReading = false);

constexpr int WsaConnectionReset = 10054;

}   // namespace lbnet
