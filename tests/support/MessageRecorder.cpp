/*
 * Stands in for the program's message presenter while it lives, recording each message and
 * answering it at once. Recorders can nest, as each puts back the presenter it found, so they must
 * end in reverse order of their creation.
 */
#include "tests/support/MessageRecorder.h"

#include <QStringList>

namespace lbtest {

MessageRecorder::MessageRecorder()
{
    // The presenter keeps this object's address, so the object must not move.
    m_previous = lb::setMessagePresenter([this](const lb::UserMessage &m) { return present(m); });
}

MessageRecorder::~MessageRecorder()
{
    lb::setMessagePresenter(std::move(m_previous));
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const auto &m : m_messages)
        result << m.text;
    return result;
}

lb::MessageAnswer MessageRecorder::present(const lb::UserMessage &message)
{
    // Recorded before the callback, so onMessage already finds it in texts.
    m_messages.push_back(message);
    if (onMessage)
        onMessage(message);
    // Prepared answers are used up in order, one per message, whatever buttons it offers.
    if (!m_answers.empty()) {
        const lb::MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return message.buttons == lb::MessageButtons::Ok ? lb::MessageAnswer::Ok : lb::MessageAnswer::Yes;
}

}   // namespace lbtest
