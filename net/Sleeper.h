#pragma once
// A wait that keeps the event loop running: timers, datagrams and clicks are handled
// while it waits.

#include <QObject>
#include <QTimer>

class Sleeper : public QObject
{
    Q_OBJECT
public:
    explicit Sleeper(QObject *parent = nullptr);

    quint32 Interval() const;
    void SetInterval(quint32 ms);

    // Waits Interval() milliseconds, processing events meanwhile.
    void WaitInterval();
    // Sets Interval() to ms (it keeps that value), then waits.
    void WaitMs(int ms);

private:
    QTimer m_timer;
};
