/*
 * Waits by starting a timer whose first tick stops it, while a loop processes events until the
 * timer is inactive.
 */
#include "net/Sleeper.h"

#include <QCoreApplication>
#include <limits>

Sleeper::Sleeper(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The tick only ends the wait; the waiting loop notices the timer stopped.
    connect(&m_timer, &QTimer::timeout, &m_timer, &QTimer::stop);
}

quint32 Sleeper::Interval() const
{
    return static_cast<quint32>(m_timer.interval());
}

void Sleeper::SetInterval(quint32 ms)
{
    // QTimer takes an int, so 3000000000 is capped to 2147483647 instead of turning negative.
    m_timer.setInterval(static_cast<int>(qMin<quint32>(ms, std::numeric_limits<int>::max())));
}

void Sleeper::WaitInterval()
{
    // A zero wait returns at once, without processing events.
    if (m_timer.interval() == 0)
        return;
    m_timer.start();
    // Sleeps between events rather than spinning; the timer's own tick wakes it at the latest.
    while (m_timer.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void Sleeper::WaitMs(int ms)
{
    if (ms < 0)
        ms = 0;
    if (static_cast<quint32>(ms) != Interval())
        SetInterval(static_cast<quint32>(ms));
    WaitInterval();
}
