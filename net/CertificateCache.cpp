/*
 * Looks PDFs up through a hash of list positions and keeps the list in order of use, so Find moves
 * a hit to the front and Insert drops entries from the back.
 */
#include "net/CertificateCache.h"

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
    const qint64 size = pdf.size() + key.size();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size > m_capacity || m_index.contains(key))
        return;
    m_entries.push_front({key, pdf});
    m_index.insert(key, m_entries.begin());
    m_bytes += size;
    while (m_bytes > m_capacity) {
        const Entry &last = m_entries.back();
        m_bytes -= last.pdf.size() + last.key.size();
        // last.key lives in the node, so the index entry goes before the node does.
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
