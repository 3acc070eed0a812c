/*
 * Makes writes fail for lack of space, by a small mounted file system or an injected error, and
 * undoes in the destructor whichever was used.
 */
#include "tests/support/FullDisk.h"

#include "store/WriteErrors.h"

#include <QFile>
#include <cerrno>
#include <sys/mount.h>
#include <unistd.h>

namespace lbtest {

FullDisk::FullDisk(int kilobytes)
{
    if (::geteuid() == 0) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0777";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.constData())
            == 0;
    }
    // Also reached as root when the mount is refused, as in a restricted container.
    if (!m_mounted)
        WriteErrors::InjectFailure(ENOSPC);
}

FullDisk::~FullDisk()
{
    // MNT_DETACH takes the mount away even while a file on it is open, before m_dir removes the
    // folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    else
        WriteErrors::InjectFailure(0);
}

}   // namespace lbtest
