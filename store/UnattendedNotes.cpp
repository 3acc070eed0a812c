/*
 * Decides whether a message becomes a note and counts the notes of a burst. Scopes, handler, count
 * and timer share one state object, which takeAsNote checks and updates before it calls the
 * handler.
 */
#include "store/UnattendedNotes.h"

namespace lb {

namespace {
struct NoteState
{
    NoteHandler handler;
    // A count rather than a flag, so leaving an inner scope keeps the outer one in force.
    int scopes = 0;
    int burst = 0;   // notes of the running burst
    QElapsedTimer sinceLast;
};

NoteState &state()
{
    static NoteState instance;
    return instance;
}
}   // namespace

NoteHandler setNoteHandler(NoteHandler handler)
{
    NoteHandler old = std::move(state().handler);
    state().handler = std::move(handler);
    state().burst = 0;
    return old;
}

UnattendedScope::UnattendedScope()
{
    ++state().scopes;
}

UnattendedScope::~UnattendedScope()
{
    --state().scopes;
}

bool unattended()
{
    return state().scopes > 0;
}

QString NoteText(const UserMessage &message, int count)
{
    // One line in the status bar: the line breaks of a box's text become blanks.
    QString text = message.text.simplified();
    if (count == 2)
        text += QStringLiteral(" (und 1 weitere Meldung)");
    else if (count > 2)
        text += QStringLiteral(" (und %1 weitere Meldungen)").arg(count - 1);
    return text;
}

bool takeAsNote(const UserMessage &message)
{
    NoteState &s = state();
    if (s.scopes == 0 || !s.handler || message.buttons != MessageButtons::Ok)
        return false;
    // The gap is measured from the previous note, not the first: notes at 0, 20 and 40 seconds
    // form one burst, and the third ends in "(und 2 weitere Meldungen)".
    if (!s.sinceLast.isValid() || s.sinceLast.elapsed() > NoteBurstMs)
        s.burst = 0;
    ++s.burst;
    s.sinceLast.start();
    s.handler(NoteText(message, s.burst));
    return true;
}

}   // namespace lb
