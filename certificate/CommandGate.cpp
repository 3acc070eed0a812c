#include "certificate/CommandGate.h"

#include <QTimer>

TCommandGate::TCommandGate(QObject *parent) : QObject(parent) {}

void TCommandGate::RunOrDefer(std::function<void()> work)
{
    if (Busy()) {
        m_pending.push_back(std::move(work));
        return;
    }
    runNow(work);
}

void TCommandGate::runNow(const std::function<void()> &work)
{
    ++m_depth;
    struct Leave
    {
        TCommandGate *gate;
        ~Leave()
        {
            if (--gate->m_depth == 0 && !gate->m_pending.empty() && !gate->m_drainScheduled) {
                // Run what waited once the stack of the finished work has unwound.
                gate->m_drainScheduled = true;
                QTimer::singleShot(0, gate, [g = gate] { g->drain(); });
            }
        }
    } leave{this};
    work();
}

void TCommandGate::drain()
{
    m_drainScheduled = false;
    while (!Busy() && !m_pending.empty()) {
        std::function<void()> work = std::move(m_pending.front());
        m_pending.pop_front();
        runNow(work);
    }
}
