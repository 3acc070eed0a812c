/*
 * Runs the Qt event loop in short slices against a clock, so timers and sockets keep working
 * during a wait.
 */
#include "tests/support/EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace lbtest {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // A condition that already holds returns without processing any events.
    while (!condition() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked again, as the last slice may have fulfilled it just when the time ran out.
    return condition();
}

void processEventsFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}   // namespace lbtest
