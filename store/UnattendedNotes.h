#pragma once
// Messages of work that no one watches: while a job of the timing software runs, a message
// with a single OK button (a print run with no rows, a file that cannot be opened) must not
// open a box that waits for a key, or the next job would wait behind it. Inside an
// UnattendedScope such a message goes to the installed note handler (the windows: the
// status bar) and is answered at once; notes that follow each other closely are coalesced
// into one ("... (und 2 weitere Meldungen)"). Questions, and every message outside a
// scope or without a handler, take the ordinary way.

#include "store/UserMessage.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace lb {

// The note as it should show now: the text of the latest message, with the count of the
// others of its burst.
using NoteHandler = std::function<void(const QString &note)>;

// Installs the handler; returns the one installed before.
NoteHandler setNoteHandler(NoteHandler handler);

class UnattendedScope
{
public:
    UnattendedScope();
    ~UnattendedScope();
    UnattendedScope(const UnattendedScope &) = delete;
    UnattendedScope &operator=(const UnattendedScope &) = delete;
};

bool unattended();

// Gives message to the note handler when it is one for a note: inside a scope, a single OK
// button, a handler installed. Whether it did.
bool takeAsNote(const UserMessage &message);

// Notes that come within this many milliseconds of the previous one belong to its burst.
constexpr int NoteBurstMs = 30000;

// The text of a note for message, the latest of a burst of count notes.
QString NoteText(const UserMessage &message, int count);

}   // namespace lb
