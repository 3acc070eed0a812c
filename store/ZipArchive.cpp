#include "store/ZipArchive.h"

#include <QBuffer>
#include <quazip.h>
#include <quazipfile.h>

ZipArchive::ZipArchive(const QByteArray &bytes)
    : m_bytes(bytes), m_buffer(std::make_unique<QBuffer>(&m_bytes)), m_zip(std::make_unique<QuaZip>(m_buffer.get()))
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
    return m_open && m_zip->setCurrentFile(name, QuaZip::csInsensitive);
}

QByteArray ZipArchive::Read(const QString &name, bool *found) const
{
    if (found)
        *found = false;
    if (!Contains(name))
        return QByteArray();
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info) || qint64(info.uncompressedSize) > MaxMemberSize)
        return QByteArray();
    QuaZipFile member(m_zip.get());
    if (!member.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = member.readAll();
    member.close();
    if (member.getZipError() != UNZ_OK || qint64(bytes.size()) != qint64(info.uncompressedSize))
        return QByteArray();
    if (found)
        *found = true;
    return bytes;
}
