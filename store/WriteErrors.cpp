/*
 * Writes files and turns a failure into a German sentence for the user, with an empty text meaning
 * success. Both write functions first look for an injected error, then set errno to 0 ahead of
 * each step and pass it on as soon as that step fails. ReasonFor tries the table of error numbers,
 * then Qt's own error of the file, and last a generic text. The injected error is the only state
 * that outlives a call.
 */
#include "store/WriteErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace WriteErrors {

namespace {

// 0 means that no failure is injected.
std::atomic<int> injectedError {0};   // read by the PDF workers as well

struct ErrnoReason
{
    int error;
    const char *reason;   // UTF-8
};

// Searched from the top by number. Several numbers may share one text, as EMFILE and ENFILE do.
const ErrnoReason ErrnoReasons[] = {
    {ENOSPC, "Kein Speicherplatz mehr auf dem Datenträger"},
    {EDQUOT, "Das Speicherkontingent auf dem Datenträger ist erschöpft"},
    {EFBIG, "Die Datei ist zu groß für den Datenträger"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Keine Berechtigung"},
    {EROFS, "Der Datenträger ist schreibgeschützt"},
    {ENOENT, "Der Ordner existiert nicht"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Ordner"},
    {EISDIR, "Unter diesem Namen besteht ein Ordner"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {EMFILE, "Zu viele geöffnete Dateien"},
    {ENFILE, "Zu viele geöffnete Dateien"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {ENXIO, "Der Datenträger ist nicht erreichbar"},
    {ENODEV, "Der Datenträger ist nicht erreichbar"},
    {EBUSY, "Die Datei wird von einem anderen Programm benutzt"},
    {ETXTBSY, "Die Datei wird von einem anderen Programm benutzt"},
    {EXDEV, "Die Datei kann nicht auf einen anderen Datenträger umbenannt werden"},
    {ESTALE, "Die Netzwerkverbindung zum Datenträger ist verloren"},
    {ENOMEM, "Nicht genügend Arbeitsspeicher"},
};

QString reasonForFileError(QFileDevice::FileError error)
{
    // The empty text for all other errors tells ReasonFor to go on to the generic text.
    switch (error) {
    case QFileDevice::ResourceError: return ReasonForErrno(ENOSPC);   // what Qt reports for a full disk
    case QFileDevice::PermissionsError: return ReasonForErrno(EACCES);
    case QFileDevice::OpenError: return QStringLiteral("Die Datei kann nicht angelegt werden");
    case QFileDevice::WriteError: return QStringLiteral("Schreibfehler");
    case QFileDevice::RenameError: return QStringLiteral("Die fertige Datei kann nicht an ihren Platz gebracht werden");
    default: return QString();
    }
}

}   // namespace

QString ReasonForErrno(int error)
{
    for (const ErrnoReason &entry : ErrnoReasons) {
        if (entry.error == error)
            return QString::fromUtf8(entry.reason);
    }
    return error == 0
        ? QStringLiteral("Unbekannter Fehler")
        : QStringLiteral("Systemfehler %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

QString ReasonFor(const QFileDevice &file, int error)
{
    // The table comes first because errno is more exact: with EROFS and Qt's OpenError the user
    // reads that the disk is write-protected, not just that the file cannot be created.
    for (const ErrnoReason &entry : ErrnoReasons) {
        if (entry.error == error)
            return QString::fromUtf8(entry.reason);
    }
    const QString fromQt = reasonForFileError(file.error());
    if (!fromQt.isEmpty())
        return fromQt;
    return ReasonForErrno(error);
}

QString ReadReasonFor(const QFile &file, int error)
{
    // error was copied by the caller, so the queries of the file system here cannot disturb it.
    const QFileInfo info(file.fileName());
    if (!info.exists())
        return QStringLiteral("Die Datei existiert nicht");
    if (info.isDir())
        return ReasonForErrno(EISDIR);
    if (error == 0 && file.error() == QFileDevice::PermissionsError)
        return ReasonForErrno(EACCES);
    return ReasonForErrno(error);
}

QString WriteWhole(const QString &path, const QByteArray &bytes)
{
    if (const int injected = injectedError.load())
        return ReasonForErrno(injected);
    QSaveFile file(path);
    // Successful calls do not clear errno, so without this a number left by earlier work could be
    // named as the reason.
    errno = 0;
    // Each return before commit() leaves path as it was: QSaveFile drops its temporary file when
    // it is destroyed.
    if (!file.open(QIODevice::WriteOnly))
        return ReasonFor(file, errno);
    errno = 0;
    // A short write (the disk filled up) sets no error of the file, only errno.
    if (file.write(bytes) != bytes.size())
        return ReasonFor(file, errno);
    errno = 0;
    if (!file.commit())
        return ReasonFor(file, errno);
    return QString();
}

QString WriteTemporary(const QString &path, const QByteArray &bytes)
{
    if (const int injected = injectedError.load())
        return ReasonForErrno(injected);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return ReasonFor(file, errno);
    errno = 0;
    // flush() hands Qt's buffer to the system, so a full disk shows here and not in close(), whose
    // outcome is not looked at.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken before close() and remove(), which can both change errno, and close() also the
        // error of the file.
        const QString reason = ReasonFor(file, errno);
        file.close();
        QFile::remove(path);
        return reason;
    }
    file.close();
    return QString();
}

void InjectFailure(int error)
{
    injectedError.store(error);
}

}   // namespace WriteErrors
