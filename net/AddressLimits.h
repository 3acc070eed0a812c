#pragma once
// What one client address may do: renders (certificates not in the cache) and failed lookups
// per minute, and the wait after wrong PINs, which doubles from 1 s up to 5 minutes once
// three in a row were wrong. Safe to use from every server thread.

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>

class AddressLimits
{
public:
    AddressLimits(int rendersPerMinute, int failuresPerMinute);

    // Counts a render; false (and nothing counted) when the address has had its share.
    bool TakeRender(const QString &address);
    // Whether the address may look up one more time this minute; a failed lookup counts.
    bool MayLookUp(const QString &address);
    void CountFailure(const QString &address);

    // Milliseconds the address has to wait before a PIN of it is looked at (0: none).
    qint64 PinWait(const QString &address);
    void PinWrong(const QString &address);
    void PinRight(const QString &address);

    // For tests: the clock in milliseconds (default: a monotonic one).
    void SetClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

    static constexpr qint64 FirstPinWaitMs = 1000, LongestPinWaitMs = 5 * 60 * 1000;

private:
    struct Entry
    {
        qint64 minuteStart = 0;
        int renders = 0, failures = 0;
        int wrongPins = 0;
        qint64 pinFreeAt = 0;
    };
    Entry &entry(const QString &address, qint64 now);

    int m_renders, m_failures;
    std::function<qint64()> m_clock;
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};
