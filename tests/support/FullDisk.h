#pragma once
// A folder on a full disk. Where the test runs as root, a small tmpfs is mounted on a
// temporary folder, so writes there really fail with "no space left"; elsewhere the folder is
// an ordinary one and the program's whole-file writes are made to fail with that error
// (WriteErrors::InjectFailure) for as long as the object lives.

#include <QString>
#include <QTemporaryDir>

namespace lbtest {

class FullDisk
{
public:
    explicit FullDisk(int kilobytes = 64);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    QString path() const { return m_dir.path(); }
    // Whether a real file system is full (false: the failure is injected).
    bool real() const { return m_mounted; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

}   // namespace lbtest
