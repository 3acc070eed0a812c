#include "net/CertificateCache.h"

namespace {

// What one entry takes beside its bytes: the array headers, the list node and the index's slot.
constexpr qint64 kEntryOverhead = 256;

}   // namespace

qint64 CertificateCache::cost(const Entry &entry)
{
    return entry.key.size() + entry.pdf.size() + kEntryOverhead;
}

QByteArray CertificateCache::Find(const QByteArray &key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return QByteArray();
    // splice moves the node without invalidating iterators, so the position stored in m_index
    // stays right.
    m_entries.splice(m_entries.begin(), m_entries, *found);
    return m_entries.front().pdf;
}

void CertificateCache::Insert(const QByteArray &key, const QByteArray &pdf)
{
    // A writer's array may have room to spare beyond its bytes; the cache keeps arrays of
    // exactly their size, so that what it counts is what it holds.
    Entry entry {QByteArray(key.constData(), key.size()), pdf};
    if (entry.pdf.capacity() > entry.pdf.size())
        entry.pdf = QByteArray(pdf.constData(), pdf.size());
    const qint64 size = cost(entry);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size > m_capacity || m_index.contains(key))
        return;
    m_entries.push_front(std::move(entry));
    m_index.insert(m_entries.front().key, m_entries.begin());
    m_bytes += size;
    while (m_bytes > m_capacity) {
        const Entry &last = m_entries.back();
        m_bytes -= cost(last);
        m_index.remove(last.key);
        m_entries.pop_back();
    }
}

qint64 CertificateCache::Bytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

int CertificateCache::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_index.size());
}
