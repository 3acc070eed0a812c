#pragma once
// Finished certificate PDFs kept in memory up to a number of bytes, the least recently used
// going first. The key says what the PDF was made from (the rows' pages and the template's
// version), so a changed row or template simply misses. The bytes counted are the bytes
// held: each PDF in an array of its own size, with what an entry costs beside it. Safe to
// use from every thread.

#include <QByteArray>
#include <QHash>
#include <list>
#include <mutex>

class CertificateCache
{
public:
    explicit CertificateCache(qint64 capacityBytes) : m_capacity(capacityBytes) {}

    // The PDF made for the key, or an empty array.
    QByteArray Find(const QByteArray &key);
    void Insert(const QByteArray &key, const QByteArray &pdf);

    qint64 Bytes() const;
    int Count() const;

private:
    struct Entry
    {
        QByteArray key, pdf;
    };
    static qint64 cost(const Entry &entry);
    qint64 m_capacity;
    qint64 m_bytes = 0;
    mutable std::mutex m_mutex;
    std::list<Entry> m_entries;   // most recently used first
    QHash<QByteArray, std::list<Entry>::iterator> m_index;
};
