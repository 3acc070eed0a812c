#pragma once
// Keeps the output commands and the job intake from running inside one another.
//
// Message boxes, the modal preview and the status window run nested event loops, so a
// click or a datagram can arrive while a print run or web export walks the results query.
// Such work is queued here and run, in arrival order, as soon as the running work has
// ended; nothing is lost and nothing runs inside it.

#include <QObject>
#include <QString>
#include <deque>
#include <functional>

class CommandGate : public QObject
{
    Q_OBJECT
public:
    explicit CommandGate(QObject *parent = nullptr);

    bool Busy() const { return m_depth > 0; }
    // Whether RunOrDefer would queue work now rather than run it at once.
    bool WouldDefer() const { return Busy() || !m_pending.empty(); }

    // Runs work at once when nothing runs and nothing waits; otherwise queues it behind the
    // running and the waiting work. Work queued meanwhile runs from the event loop after the
    // running work has returned.
    // An error of work run at once passes to the caller; an error of queued work is
    // reported through QueuedWorkFailed, and the work queued after it still runs.
    void RunOrDefer(std::function<void()> work);

    // Always queues: the work runs from the event loop once nothing runs.
    void Defer(std::function<void()> work);

    int PendingCount() const { return static_cast<int>(m_pending.size()); }

    // Marks the gate busy for its lifetime, for work that did not come through the gate
    // (a command started directly), so that everything else waits for it as well.
    class Hold
    {
    public:
        explicit Hold(CommandGate &gate);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        CommandGate &m_gate;
    };

signals:
    // Queued work ended with an error, in the error's text. Emitted while the gate is still
    // busy, so nothing starts while a receiver shows the text in a box.
    void QueuedWorkFailed(const QString &text);

private:
    void runNow(const std::function<void()> &work);
    void leave();
    void scheduleDrain();
    void drain();

    int m_depth = 0;
    bool m_drainScheduled = false;
    std::deque<std::function<void()>> m_pending;
};
