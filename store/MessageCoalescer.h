#pragma once
// Message boxes of one kind that never stand inside one another.
//
// A box runs its own event loop, so each datagram of a flood could open the next box inside
// the standing one until the stack runs out. While a box of a coalescer stands, further
// reports to it are counted, not shown; when the box is closed, one box shows the last of
// them and says how many more there were ("... und 57 weitere Meldungen"). The boxes are
// shown by the display the owner sets; without one, nothing is shown.

#include "store/UserMessage.h"

#include <QObject>

namespace lb {

class MessageCoalescer
{
public:
    MessageCoalescer() = default;
    MessageCoalescer(const MessageCoalescer &) = delete;
    MessageCoalescer &operator=(const MessageCoalescer &) = delete;

    // What shows a box; it returns once the box is closed.
    void SetDisplay(MessageDisplay display) { m_display = std::move(display); }

    // Shows message, or counts it while a box of this coalescer stands. followsBox: the
    // report is about something that came in while such a box stood but is handled only now
    // (it waited behind other work); it is counted as well and summed up from the event loop.
    void Report(const UserMessage &message, bool followsBox = false);

    bool Showing() const { return m_showing; }
    // Reports counted and not yet summed up in a box.
    int Counted() const { return m_counted; }

    // The box that stands for count reports, the last of which is last.
    static UserMessage Summary(const UserMessage &last, int count);

private:
    void showFrom(UserMessage message);
    void summarizeLater();

    MessageDisplay m_display;
    bool m_showing = false;
    bool m_summaryPosted = false;
    int m_counted = 0;
    UserMessage m_last;
    QObject m_context;   // receiver of the posted summary; gone with the coalescer
};

}   // namespace lb
