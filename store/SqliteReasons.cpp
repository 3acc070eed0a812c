/*
 * Turns an SQLite error text into the German words a user sees. German first looks the text up in
 * a fixed table, then recognises a missing table by the start of the text, and hands an unknown
 * text back unchanged.
 */
#include "store/SqliteReasons.h"

#include "store/WriteErrors.h"

#include <cerrno>

namespace SqliteReasons {

namespace {
struct Reason
{
    const char *engine;   // SQLite's text, or its start
    const char *german;   // UTF-8
};

const Reason Reasons[] = {
    {"database or disk is full", nullptr},   // the words of a full disk
    {"database is locked", "Die Datei wird gerade von einem anderen Programm benutzt (gesperrt)"},
    {"database table is locked", "Die Datei wird gerade von einem anderen Programm benutzt (gesperrt)"},
    {"file is not a database", "Die Datei ist keine Datenbank"},
    {"file is encrypted or is not a database", "Die Datei ist keine Datenbank"},
    {"attempt to write a readonly database", "Die Datei ist schreibgeschützt"},
    {"unable to open database file (file not found)", "Die Datei gibt es nicht"},
    {"unable to open database file", "Die Datei kann nicht geöffnet werden"},
    {"database disk image is malformed", "Die Datei ist beschädigt"},
    {"disk I/O error", "Ein-/Ausgabefehler des Datenträgers"},
};
}   // namespace

QString German(const QString &engineText)
{
    for (const Reason &reason : Reasons) {
        // The whole text must match, so the two "unable to open database file" entries stay
        // distinct whatever their order. A null german takes the wording WriteErrors gives for
        // ENOSPC.
        if (engineText == QLatin1String(reason.engine))
            return reason.german ? QString::fromUtf8(reason.german) : WriteErrors::ReasonForErrno(ENOSPC);
    }
    // The table's name follows this prefix: "no such table: Template" names „Template“ in the
    // German sentence.
    static const QLatin1String noTable("no such table: ");
    if (engineText.startsWith(noTable))
        return QStringLiteral("In der Datei fehlt die Tabelle „%1“").arg(engineText.mid(noTable.size()));
    return engineText;
}

}   // namespace SqliteReasons
