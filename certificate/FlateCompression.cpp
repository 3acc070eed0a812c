/*
 * Deflates a whole buffer in one call through a reused zlib state, and falls back to qCompress
 * when that state cannot be set up or does not finish the stream.
 */
#include "certificate/FlateCompression.h"

#include <array>
#include <memory>
#include <zlib.h>

namespace FlateCompression {

namespace {

class Deflater
{
public:
    explicit Deflater(int level) { m_ready = deflateInit(&m_stream, level) == Z_OK; }
    ~Deflater()
    {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // A copy would end the same zlib state twice; that state also points back to its z_stream, so
    // the object must stay at one address, which the unique_ptr ensures.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // False when zlib fails (only without memory); the caller then compresses as Qt does.
    bool Compress(const QByteArray &bytes, QByteArray &out)
    {
        if (!m_ready || deflateReset(&m_stream) != Z_OK)
            return false;
        // deflateBound gives the worst-case size, so a single Z_FINISH call has room to end the
        // stream.
        out.resize(qsizetype(deflateBound(&m_stream, uLong(bytes.size()))));
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        m_stream.avail_in = uInt(bytes.size());
        m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
        m_stream.avail_out = uInt(out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return false;
        out.resize(qsizetype(m_stream.total_out));
        return true;
    }

private:
    z_stream m_stream {};
    bool m_ready = false;
};

}   // namespace

QByteArray Compressed(const QByteArray &bytes, int level)
{
    if (level < -1 || level > 9)
        level = -1;
    // Level -1 uses slot 0 and level 9 slot 10; being per thread, the states need no lock.
    thread_local std::array<std::unique_ptr<Deflater>, 11> deflaters;   // by level + 1
    const int slot = level + 1;
    std::unique_ptr<Deflater> &deflater = deflaters[size_t(slot)];
    if (!deflater)
        deflater = std::make_unique<Deflater>(level);
    QByteArray out;
    if (deflater->Compress(bytes, out))
        return out;
    return qCompress(bytes, level).mid(4);   // the zlib stream without Qt's length prefix
}

}   // namespace FlateCompression
