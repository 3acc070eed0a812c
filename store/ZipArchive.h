#pragma once
// Read access to the members of a ZIP archive held in memory (the container of .xlsx and
// .ods workbooks), through QuaZip.

#include <QByteArray>
#include <QString>
#include <memory>

class QBuffer;
class QuaZip;

class ZipArchive
{
public:
    explicit ZipArchive(const QByteArray &bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // False when the bytes are no readable ZIP archive.
    bool IsOpen() const { return m_open; }
    bool Contains(const QString &name) const;
    // The member's bytes (names compared without regard to case, as Office does); found tells
    // whether it exists and could be read whole.
    QByteArray Read(const QString &name, bool *found = nullptr) const;

    // A member larger than this is refused (no worksheet of a results list comes near it).
    static constexpr qint64 MaxMemberSize = qint64(1) << 30;

private:
    QByteArray m_bytes;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QuaZip> m_zip;
    bool m_open = false;
};
