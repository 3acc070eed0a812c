#pragma once
// Why a file could not be written, in the user's words: "Kein Speicherplatz mehr auf dem
// Datenträger", "Keine Berechtigung" and so on. One table for every place that writes files
// (PDFs, the web page, copies), taken from the system's error number and, where that is not
// known, from Qt's file error; the same words for a file that could not be read.

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

namespace WriteErrors {

// The reason for a system error number (errno); a generic text for 0 or an unlisted number.
QString ReasonForErrno(int error);

// The reason why file failed. error is errno read right after the failing call, 0 when the
// failure set none (Qt's own error of the file is used then).
QString ReasonFor(const QFileDevice &file, int error);

// The reason why file could not be opened or read; error as for ReasonFor. A missing file or
// a folder under its name is said as such, whatever errno holds.
QString ReadReasonFor(const QFile &file, int error);

// Writes bytes to path under a temporary name beside it and renames it over path when all
// is written, so a failure never leaves a half-written file. Returns the empty text, or the
// reason of the failure.
QString WriteWhole(const QString &path, const QByteArray &bytes);

// Writes bytes to path, which is itself a temporary name that the caller renames later, with
// no sync of its own; on failure the file is removed. Returns the empty text, or the reason.
QString WriteTemporary(const QString &path, const QByteArray &bytes);

// For tests where a full disk cannot be made: WriteWhole then fails with this error number
// without writing (WriteTemporary likewise). 0 ends it.
void InjectFailure(int error);

}   // namespace WriteErrors
