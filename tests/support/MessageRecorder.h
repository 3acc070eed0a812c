#pragma once
// Records every message box the program would have shown and answers it at once.

#include "store/UserMessages.h"

#include <deque>
#include <vector>

namespace lbtest {

class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    const std::vector<lb::UserMessage> &messages() const { return m_messages; }
    int count() const { return static_cast<int>(m_messages.size()); }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

    // Answers given to the next questions, in order; afterwards each box gets its default.
    void queueAnswer(lb::MessageAnswer answer) { m_answers.push_back(answer); }

    // Called while a message is "shown" (inside the box's own modal loop).
    std::function<void(const lb::UserMessage &)> onMessage;

private:
    lb::MessageAnswer present(const lb::UserMessage &message);

    std::vector<lb::UserMessage> m_messages;
    std::deque<lb::MessageAnswer> m_answers;
    lb::MessagePresenter m_previous;
};

// A display for a core object's messages that shows each through the message seam, as the
// windows connect them, so that a recorder sees them.
inline void seamDisplay(const lb::UserMessage &message)
{
    lb::showMessage(message);
}

}   // namespace lbtest
