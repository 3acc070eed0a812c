#include "certificate/CommandGate.h"

#include "store/Errors.h"

#include <QMetaMethod>
#include <QTimer>
#include <cstdio>

CommandGate::CommandGate(QObject *parent) : QObject(parent)
{}

CommandGate::Hold::Hold(CommandGate &gate) : m_gate(gate)
{
    ++m_gate.m_depth;
}

CommandGate::Hold::~Hold()
{
    m_gate.leave();
}

void CommandGate::RunOrDefer(std::function<void()> work)
{
    // Work that waited runs first: a datagram that comes in after the running command has
    // ended, but before the queue has drained, must not overtake the pieces of its job
    // that came in meanwhile.
    if (WouldDefer()) {
        m_pending.push_back(std::move(work));
        if (!Busy())
            scheduleDrain();
        return;
    }
    runNow(work);
}

void CommandGate::Defer(std::function<void()> work)
{
    m_pending.push_back(std::move(work));
    if (!Busy())
        scheduleDrain();
}

void CommandGate::runNow(const std::function<void()> &work)
{
    Hold hold(*this);
    work();
}

void CommandGate::leave()
{
    if (--m_depth == 0 && !m_pending.empty())
        scheduleDrain();
}

void CommandGate::scheduleDrain()
{
    if (m_drainScheduled)
        return;
    // Run what waited once the stack of the finished work has unwound.
    m_drainScheduled = true;
    QTimer::singleShot(0, this, [this] { drain(); });
}

void CommandGate::drain()
{
    m_drainScheduled = false;
    while (!Busy() && !m_pending.empty()) {
        std::function<void()> work = std::move(m_pending.front());
        m_pending.pop_front();
        // Queued work runs from the event loop, where no caller could take its error. The
        // gate stays busy while the error is reported, so nothing starts underneath a box.
        QString error;
        try {
            runNow(work);
            continue;
        } catch (const ELorbeerblatt &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        Hold hold(*this);
        // Without a window to show it, the error still reaches standard error.
        if (isSignalConnected(QMetaMethod::fromSignal(&CommandGate::QueuedWorkFailed)))
            emit QueuedWorkFailed(error);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
    }
}
