/*
 * Keeps one entry per client address and answers from it whether a render, a lookup or a PIN try
 * is due. Renders and failed lookups are counted in a window of 60 seconds, which starts anew at
 * the first access after it has run out. Wrong PINs are counted apart from that window until
 * PinRight clears them.
 */
#include "net/AddressLimits.h"

#include <QElapsedTimer>
#include <algorithm>

AddressLimits::AddressLimits(int rendersPerMinute, int failuresPerMinute)
    : m_renders(rendersPerMinute), m_failures(failuresPerMinute)
{
    m_clock = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return clock.elapsed() + 60 * 60 * 1000;   // never 0, so a fresh entry is in the past
    };
}

// The caller holds m_mutex. The reference stays valid only until the next insertion or removal in
// m_entries.
AddressLimits::Entry &AddressLimits::entry(const QString &address, qint64 now)
{
    // Addresses seen long ago are forgotten once there are many, so strangers cannot fill memory.
    if (m_entries.size() > 100000) {
        // An address with wrong PINs is kept even when idle, since erasing it would restart its
        // doubling.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = (now - it->minuteStart > 60000 && it->pinFreeAt < now && it->wrongPins == 0) ? m_entries.erase(it)
                                                                                              : std::next(it);
    }
    Entry &e = m_entries[address];
    if (now - e.minuteStart >= 60000) {
        e.minuteStart = now;
        e.renders = 0;
        e.failures = 0;
    }
    return e;
}

bool AddressLimits::TakeRender(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry &e = entry(address, m_clock());
    if (e.renders >= m_renders)
        return false;
    ++e.renders;
    return true;
}

bool AddressLimits::MayLookUp(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return entry(address, m_clock()).failures < m_failures;
}

void AddressLimits::CountFailure(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++entry(address, m_clock()).failures;
}

qint64 AddressLimits::PinWait(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 now = m_clock();
    return std::max<qint64>(0, entry(address, now).pinFreeAt - now);
}

void AddressLimits::PinWrong(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 now = m_clock();
    Entry &e = entry(address, now);
    ++e.wrongPins;
    if (e.wrongPins >= 3) {
        // The third wrong PIN in a row costs 1 s, the fifth 4 s; the twelfth would come to 512 s
        // and is cut to 300 s.
        const int doublings = std::min(e.wrongPins - 3, 20);
        e.pinFreeAt = now + std::min(LongestPinWaitMs, FirstPinWaitMs << doublings);
    }
}

void AddressLimits::PinRight(const QString &address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Entry &e = entry(address, m_clock());
    e.wrongPins = 0;
    e.pinFreeAt = 0;
}
