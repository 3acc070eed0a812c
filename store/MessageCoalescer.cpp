#include "store/MessageCoalescer.h"

#include <QTimer>

namespace lb {

void MessageCoalescer::Report(const UserMessage &message, bool followsBox)
{
    if (m_showing || followsBox || m_counted > 0) {
        ++m_counted;
        m_last = message;
        if (!m_showing)
            summarizeLater();
        return;
    }
    showFrom(message);
}

UserMessage MessageCoalescer::Summary(const UserMessage &last, int count)
{
    if (count <= 1)
        return last;
    UserMessage summary = last;
    const int more = count - 1;
    summary.text += more == 1 ? QStringLiteral("\n\n... und 1 weitere Meldung")
                              : QStringLiteral("\n\n... und %1 weitere Meldungen").arg(more);
    return summary;
}

void MessageCoalescer::showFrom(UserMessage message)
{
    struct Standing
    {
        bool &flag;
        explicit Standing(bool &f) : flag(f) { flag = true; }
        ~Standing() { flag = false; }
    } standing(m_showing);

    // Reports that come in while a box stands are summed up in the next one, until a box
    // closes with nothing new behind it.
    for (;;) {
        if (m_display)
            m_display(message);
        if (m_counted == 0)
            return;
        message = Summary(m_last, m_counted);
        m_counted = 0;
    }
}

void MessageCoalescer::summarizeLater()
{
    if (m_summaryPosted)
        return;
    m_summaryPosted = true;
    // From the event loop: the work that counted the report, and the work queued behind it,
    // has run by then, so one box covers them all.
    QTimer::singleShot(0, &m_context, [this] {
        m_summaryPosted = false;
        if (m_showing || m_counted == 0)
            return;
        const UserMessage summary = Summary(m_last, m_counted);
        m_counted = 0;
        showFrom(summary);
    });
}

}   // namespace lb
