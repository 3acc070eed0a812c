#include "certificate/ExportFolder.h"

#include "store/Errors.h"
#include "store/WriteErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString PdfFolder = QStringLiteral("PDF/");

QString withSeparator(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// An entry an export may have written: a PDF right inside PDF/, by a plain name.
bool safeEntry(const QString &entry)
{
    static const QRegularExpression pattern(QStringLiteral("^PDF/[^/\\\\]+\\.pdf$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString name = entry.mid(PdfFolder.size());
    return pattern.match(entry).hasMatch() && name != u"." && name != u"..";
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}   // namespace

ExportFolder::ExportFolder(const QString &folder) : m_target(withSeparator(folder))
{
    const QFileInfo info(QDir::cleanPath(m_target));
    if (info.exists()) {
        m_work = m_target;
        m_previous = ReadList(m_target + ListName);
        return;
    }
    // A fresh folder beside the one to make, in the same file system, so the rename is atomic.
    const QString parent = info.absolutePath();
    errno = 0;
    if (!QDir().mkpath(parent))
        throw ELorbeerblatt(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2")
                                .arg(shown(parent), WriteErrors::ReasonForErrno(errno)));
    for (int attempt = 0; attempt < 100 && m_work.isEmpty(); ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.neu-%3")
                                      .arg(parent, info.fileName())
                                      .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        errno = 0;
        if (QDir().mkdir(candidate))
            m_work = withSeparator(candidate);
        else if (errno != EEXIST)
            break;
    }
    if (m_work.isEmpty())
        throw ELorbeerblatt(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2")
                                .arg(shown(m_target), WriteErrors::ReasonForErrno(errno)));
    m_fresh = true;
}

ExportFolder::~ExportFolder()
{
    if (m_finished)
        return;
    if (m_fresh) {
        QDir(m_work).removeRecursively();
        return;
    }
    if (m_written.isEmpty())
        return;
    // The PDFs this run put in place over or beside the older ones: named too, for later runs.
    QStringList entries = m_previous;
    const QSet<QString> previous(m_previous.begin(), m_previous.end());
    for (const QString &entry : m_written) {
        if (!previous.contains(entry))
            entries << entry;
    }
    writeList(m_target, entries);
}

void ExportFolder::Wrote(const QString &pdfName)
{
    const QString entry = PdfFolder + pdfName;
    if (!m_writtenSet.contains(entry)) {
        m_writtenSet.insert(entry);
        m_written << entry;
    }
}

void ExportFolder::Finish()
{
    if (m_fresh) {
        writeList(m_work, m_written);
        const QByteArray from = QFile::encodeName(QDir::cleanPath(m_work));
        const QByteArray to = QFile::encodeName(QDir::cleanPath(m_target));
        // Never over a folder that appeared meanwhile; where the file system cannot promise
        // that, the folder is looked for first.
        int renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            errno = EEXIST;
            renamed = QFileInfo::exists(QDir::cleanPath(m_target)) ? -1 : ::rename(from.constData(), to.constData());
        }
        if (renamed != 0) {
            const int error = errno;
            throw ELorbeerblatt(QStringLiteral("Der Ordner \"%1\" kann nicht an seinen Platz gebracht werden: %2")
                                    .arg(shown(m_target), WriteErrors::ReasonForErrno(error)));
        }
        m_finished = true;
        syncFolder(QFileInfo(QDir::cleanPath(m_target)).absolutePath());
        return;
    }
    // First a list of both runs' PDFs, so that an end between here and the last list still
    // names every PDF that may be left; then the stale ones go, then the list of this run.
    QStringList both = m_written;
    for (const QString &entry : m_previous) {
        if (!m_writtenSet.contains(entry))
            both << entry;
    }
    writeList(m_target, both);
    for (const QString &entry : m_previous) {
        if (m_writtenSet.contains(entry))
            continue;
        const QString path = m_target + entry;
        const QFileInfo file(path);
        if (file.isFile() || file.isSymLink())
            QFile::remove(path);
    }
    writeList(m_target, m_written);
    m_finished = true;
}

QStringList ExportFolder::ReadList(const QString &listPath)
{
    QStringList entries;
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // A list is a few hundred kilobytes; anything far larger was not written by an export.
    const QByteArray bytes = file.read(qint64(64) << 20);
    for (const QByteArray &line : bytes.split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.startsWith(u'#') && safeEntry(entry))
            entries << entry;
    }
    return entries;
}

void ExportFolder::writeList(const QString &folder, const QStringList &entries) const
{
    QByteArray bytes = "# Lorbeerblatt: die PDF-Dateien des letzten Web-Exports in diesen Ordner\n";
    for (const QString &entry : entries)
        bytes += entry.toUtf8() + '\n';
    // A list that cannot be written only means that its PDFs stay.
    WriteErrors::WriteWhole(folder + ListName, bytes);
}
