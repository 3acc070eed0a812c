/*
 * Maps errno values to fixed English texts through one switch that keeps no state. The UDP
 * endpoint puts its own prefix before the text and passes the result to its error or refusal
 * handling. A value outside the table gives an empty text, which the endpoint's send and read
 * paths take as nothing to report.
 */
#include "net/SocketErrors.h"

#include <cerrno>

QString SocketErrorText(int error)
{
    switch (error) {
    case EINTR: return QStringLiteral("Interrupted system call");
    case EBADF: return QStringLiteral("Bad file number");
    case EACCES: return QStringLiteral("Permission denied");
    case EPERM: return QStringLiteral("Permission denied");
    case EFAULT: return QStringLiteral("Bad address");
    // SendData also asks for this text without a failed system call, for a negative size or for
    // null data with a positive size.
    case EINVAL: return QStringLiteral("Invalid argument");
    case EMFILE: return QStringLiteral("Too many open files");
    case ENFILE: return QStringLiteral("Too many open files");
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, as on Linux, a second label would be a duplicate case and
    // not compile.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return QStringLiteral("Operation would block");
    case EINPROGRESS: return QStringLiteral("Operation now in progress");
    case EALREADY: return QStringLiteral("Operation already in progress");
    case ENOTSOCK: return QStringLiteral("Socket operation on non-socket");
    case EDESTADDRREQ: return QStringLiteral("Destination address required");
    // readOne uses this text for a datagram longer than the packet limit, although recvfrom itself
    // succeeded.
    case EMSGSIZE: return QStringLiteral("Message too long");
    case EPROTOTYPE: return QStringLiteral("Protocol wrong type for socket");
    case ENOPROTOOPT: return QStringLiteral("Protocol not available");
    case EPROTONOSUPPORT: return QStringLiteral("Protocol not supported");
    case ESOCKTNOSUPPORT: return QStringLiteral("Socket type not supported");
#if EOPNOTSUPP != ENOTSUP
    // Guarded like EWOULDBLOCK: ENOTSUP and EOPNOTSUPP are equal on Linux.
    case ENOTSUP:
#endif
    case EOPNOTSUPP: return QStringLiteral("Operation not supported on socket");
    case EPFNOSUPPORT: return QStringLiteral("Protocol family not supported");
    case EAFNOSUPPORT: return QStringLiteral("Address family not supported by protocol family");
    case EADDRINUSE: return QStringLiteral("Address already in use");
    case EADDRNOTAVAIL: return QStringLiteral("Can't assign requested address");
    case ENETDOWN: return QStringLiteral("Network is down");
    case ENETUNREACH: return QStringLiteral("Network is unreachable");
    case ENETRESET: return QStringLiteral("Network dropped connection on reset");
    case ECONNABORTED: return QStringLiteral("Software caused connection abort");
    // In the endpoint only sending reports this text or the one for ECONNREFUSED; readOne returns
    // on both before looking up a text.
    case ECONNRESET: return QStringLiteral("Connection reset by peer");
    case ENOBUFS: return QStringLiteral("No buffer space available");
    case EISCONN: return QStringLiteral("Socket is already connected");
    case ENOTCONN: return QStringLiteral("Socket is not connected");
    case ESHUTDOWN: return QStringLiteral("Can't send after socket shutdown");
    case ETOOMANYREFS: return QStringLiteral("Too many references: can't splice");
    case ETIMEDOUT: return QStringLiteral("Connection timed out");
    case ECONNREFUSED: return QStringLiteral("Connection refused");
    case ELOOP: return QStringLiteral("Too many levels of symbolic links");
    case ENAMETOOLONG: return QStringLiteral("File name too long");
    case EHOSTDOWN: return QStringLiteral("Host is down");
    case EHOSTUNREACH: return QStringLiteral("No route to host");
    case ENOTEMPTY: return QStringLiteral("Directory not empty");
    case EUSERS: return QStringLiteral("Too many users");
    case EDQUOT: return QStringLiteral("Disc quota exceeded");
    case ESTALE: return QStringLiteral("Stale NFS file handle");
    case EREMOTE: return QStringLiteral("Too many levels of remote in path");
    // With this empty text SendData still returns 0, but does not call ReportError.
    default: return QString();
    }
}
