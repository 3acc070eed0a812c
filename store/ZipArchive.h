#pragma once
// Read access to the members of a ZIP archive (the container of .xlsx and .ods workbooks),
// through QuaZip: from bytes in memory or from an open file, whose bytes are then read as
// needed. Members are read as streams, so a member that unpacks to gigabytes never sits in
// memory; what they unpack to counts against the import's limits.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class QBuffer;
class QuaZip;
class ImportLimits;

class ZipArchive
{
public:
    explicit ZipArchive(const QByteArray &bytes);
    // source stays open and readable, and outlives the archive.
    explicit ZipArchive(QIODevice *source);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // False when the bytes are no readable ZIP archive.
    bool IsOpen() const { return m_open; }
    // Names are compared without regard to case, as Office does.
    bool Contains(const QString &name) const;
    // The member as a stream of its unpacked bytes, each counted by limits (the stream
    // fails once they pass their limit); nullptr when there is no such member. One member
    // at a time: the stream must be gone before the next one is opened.
    std::unique_ptr<QIODevice> Open(const QString &name, ImportLimits &limits) const;

private:
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QuaZip> m_zip;
    bool m_open = false;
};
