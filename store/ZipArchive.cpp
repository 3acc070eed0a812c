/*
 * Gives the members of a ZIP archive as streams that unpack while they are read. Open makes the
 * member the current one of the shared QuaZip, checks the size it declares and wraps it in a
 * MemberStream, which counts the bytes that really come out. As the current member is state of the
 * one QuaZip, two streams cannot be in use together.
 */
#include "store/ZipArchive.h"

#include "store/ImportLimits.h"

#include <QBuffer>
#include <quazip.h>
#include <quazipfile.h>

namespace {

// One member's unpacked bytes, counted as they are read.
class MemberStream : public QIODevice
{
public:
    MemberStream(QuaZip *zip, ImportLimits &limits) : m_member(zip), m_limits(limits) {}
    ~MemberStream() override
    {
        if (m_member.isOpen())
            m_member.close();
    }
    MemberStream(const MemberStream &) = delete;
    MemberStream &operator=(const MemberStream &) = delete;

    // Both must be open: the member to unpack, and this device so that its own read() can be
    // called.
    bool Start() { return m_member.open(QIODevice::ReadOnly) && open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = m_member.read(data, maxSize);
        // The size declared in the archive need not be true, so the bytes delivered are counted as
        // well. -1 makes the read fail for the caller.
        if (n > 0 && !m_limits.CountInflated(n))
            return -1;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QuaZipFile m_member;
    ImportLimits &m_limits;
};

}   // namespace

// Each member is built on the one before it, so their order in the class matters, also for the
// destruction in reverse.
ZipArchive::ZipArchive(const QByteArray &bytes)
    : m_bytes(bytes), m_buffer(std::make_unique<QBuffer>(&m_bytes)), m_zip(std::make_unique<QuaZip>(m_buffer.get()))
{
    m_open = m_zip->open(QuaZip::mdUnzip);
}

ZipArchive::ZipArchive(QIODevice *source) : m_zip(std::make_unique<QuaZip>(source))
{
    m_open = m_zip->open(QuaZip::mdUnzip);
}

ZipArchive::~ZipArchive()
{
    if (m_open)
        m_zip->close();
}

bool ZipArchive::Contains(const QString &name) const
{
    // Also makes the found member the current one, which Open relies on.
    return m_open && m_zip->setCurrentFile(name, QuaZip::csInsensitive);
}

std::unique_ptr<QIODevice> ZipArchive::Open(const QString &name, ImportLimits &limits) const
{
    if (!Contains(name))
        return nullptr;
    QuaZipFileInfo64 info;
    // The cap keeps a huge declared size from turning negative in the signed type, where it would
    // seem to fit.
    if (!m_zip->getCurrentFileInfo(&info)
        || !limits.FitsInflated(qint64(qMin<quint64>(info.uncompressedSize, quint64(1) << 62))))
        return nullptr;
    auto stream = std::make_unique<MemberStream>(m_zip.get(), limits);
    if (!stream->Start())
        return nullptr;
    return stream;
}
