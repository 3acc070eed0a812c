/*
 * Copies files and whole folder trees in a single depth-first walk that ends at the first problem
 * or cancel. Copy turns the pattern into a list of sources, creates the destination and hands each
 * source to a Copier, which picks the target path and then recurses into a folder or streams a
 * file. The Copier lives for one call and carries the stop flag and the "replace all" answer
 * through the recursion. Each file reaches its target by a rename, so entries finished before a
 * stop remain complete.
 */
#include "store/FileCopy.h"

#include "store/WriteErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace FileCopy {

namespace {

bool hasWildcard(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Holds the callbacks by reference, so it must not outlive the call of Copy that received them.
class Copier
{
public:
    Copier(Collision collision, const ReplaceQuestion &ask, const ProblemReport &report)
        : m_collision(collision), m_ask(ask), m_report(report)
    {}

    // Copies a file or a folder (with all its contents) into the folder destination.
    bool copyEntry(const QFileInfo &source, const QString &destination);

    // Sets the stop flag even when no report function was given, so the walk ends either way.
    void fail(const QString &text)
    {
        if (m_report)
            m_report(text);
        m_stopped = true;
    }
    bool stopped() const { return m_stopped; }

private:
    enum class Decision {
        Replace,
        Skip,
        Stop
    };
    Decision decideForExisting(const QString &target);
    QString renamedTarget(const QString &folder, const QString &name) const;
    bool copyFile(const QFileInfo &source, const QString &target);
    bool copyFolder(const QFileInfo &source, const QString &target);

    Collision m_collision;
    const ReplaceQuestion &m_ask;
    const ProblemReport &m_report;
    bool m_replaceAll = false;
    bool m_stopped = false;
};

// Rename collisions are settled in copyEntry by a free name, so this deals with Replace and Ask.
// ReplaceAll is remembered for the rest of this Copier's life; a new call of Copy asks again.
Copier::Decision Copier::decideForExisting(const QString &target)
{
    if (m_collision == Collision::Replace || m_replaceAll)
        return Decision::Replace;
    switch (m_ask ? m_ask(target) : ReplaceAnswer::Cancel) {
    case ReplaceAnswer::Replace: return Decision::Replace;
    case ReplaceAnswer::ReplaceAll: m_replaceAll = true; return Decision::Replace;
    case ReplaceAnswer::Skip: return Decision::Skip;
    case ReplaceAnswer::Cancel: break;
    }
    m_stopped = true;
    return Decision::Stop;
}

// "Kopie von Name", then "Kopie (2) von Name", ... : the first name not yet taken.
QString Copier::renamedTarget(const QString &folder, const QString &name) const
{
    const QDir dir(folder);
    QString candidate = QStringLiteral("Kopie von ") + name;
    // The number is filled in before the name, so a name that itself contains "%1" stays intact.
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = QStringLiteral("Kopie (%1) von %2").arg(n).arg(name);
    return dir.filePath(candidate);
}

bool Copier::copyEntry(const QFileInfo &source, const QString &destination)
{
    QString target = QDir(destination).filePath(source.fileName());
    const QFileInfo targetInfo(target);
    // exists() follows links and is false for a link whose target is gone, so isSymLink() is
    // needed to notice that the name is taken.
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        // Canonical paths resolve links and "..", so the same entry is recognised under two
        // spellings. Under Rename this is allowed and yields a copy beside the original.
        const bool sameEntry = source.canonicalFilePath() == targetInfo.canonicalFilePath();
        if (m_collision == Collision::Rename) {
            target = renamedTarget(destination, source.fileName());
        } else if (sameEntry) {
            fail(QStringLiteral("\"%1\" kann nicht auf sich selbst kopiert werden.")
                     .arg(QDir::toNativeSeparators(source.filePath())));
            return false;
        }
    }
    return source.isDir() ? copyFolder(source, target) : copyFile(source, target);
}

bool Copier::copyFolder(const QFileInfo &source, const QString &target)
{
    // A folder copied into its own tree would grow for ever.
    const QString sourcePath = source.canonicalFilePath();
    // The target may not exist yet and would then have no canonical path, so its parent is
    // compared. Copying /a/b into /a/b/c gives the parent /a/b/c, which begins with "/a/b/" and is
    // refused; the added slash keeps a sibling such as /a/bc from matching.
    const QString targetParent = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (targetParent == sourcePath || targetParent.startsWith(sourcePath + QLatin1Char('/'))) {
        fail(QStringLiteral("Der Ordner \"%1\" kann nicht in sich selbst kopiert werden.")
                 .arg(QDir::toNativeSeparators(source.filePath())));
        return false;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && !targetInfo.isDir()) {
        fail(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: dort liegt eine Datei.")
                 .arg(QDir::toNativeSeparators(target)));
        return false;
    }
    errno = 0;
    // mkpath also succeeds for a folder that already exists. Such a folder is merged without a
    // question: only files that collide are asked about, and files found only in the target stay.
    if (!QDir().mkpath(target)) {
        const QString shown = QDir::toNativeSeparators(target);
        fail(errno == 0 ? QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown)
                        : QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden: %2")
                              .arg(shown, WriteErrors::ReasonForErrno(errno)));
        return false;
    }
    const QFileInfoList entries =
        QDir(source.filePath())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Links to folders are not followed: they could lead back into the tree.
        if (entry.isDir() && entry.isSymLink())
            continue;
        // Checked after every entry, so a stop deep in the tree unwinds through all levels.
        if (!copyEntry(entry, target) && m_stopped)
            return false;
    }
    return true;
}

bool Copier::copyFile(const QFileInfo &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    if (targetInfo.exists()) {
        if (targetInfo.isDir()) {
            fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: dort liegt ein Ordner.")
                     .arg(QDir::toNativeSeparators(target)));
            return false;
        }
        switch (decideForExisting(target)) {
        case Decision::Replace: break;
        // A skipped file counts as success, so Copy can return true although this file was left as
        // it was.
        case Decision::Skip: return true;
        case Decision::Stop: return false;
        }
    }

    QFile in(source.filePath());
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                 .arg(QDir::toNativeSeparators(source.filePath()), WriteErrors::ReadReasonFor(in, errno)));
        return false;
    }
    // Written beside the target under a temporary name and renamed when complete.
    QSaveFile out(target);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                 .arg(QDir::toNativeSeparators(target), WriteErrors::ReasonFor(out, errno)));
        return false;
    }
    // Reading in pieces of 1 MiB bounds the memory: a file of 2.5 MiB takes three rounds.
    QByteArray buffer;
    int writeError = 0;   // errno of a short write, which sets no error of the file
    bool complete = true;
    while (!in.atEnd()) {
        buffer = in.read(1 << 20);
        if (buffer.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        errno = 0;
        if (out.write(buffer) != buffer.size()) {
            writeError = errno;
            complete = false;
            break;
        }
    }
    // Tested before the commit, so a source that fails halfway never replaces the existing target.
    // The reason is taken before cancelWriting, which may change errno.
    if (in.error() != QFileDevice::NoError) {
        const QString reason = WriteErrors::ReadReasonFor(in, errno);   // errno of the failed read
        out.cancelWriting();
        fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                 .arg(QDir::toNativeSeparators(source.filePath()), reason));
        return false;
    }
    if (complete) {
        // Clearing errno keeps a value left by an earlier call from being reported as the reason
        // for a failed commit.
        errno = 0;
        complete = out.commit();
        writeError = errno;
    }
    if (!complete) {
        out.cancelWriting();
        fail(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                 .arg(QDir::toNativeSeparators(target), WriteErrors::ReasonFor(out, writeError)));
        return false;
    }
    // Like the desktop's copy: the copy keeps the original's permissions and modification time.
    QFile::setPermissions(target, in.permissions());
    QFile written(target);
    // ReadWrite leaves the contents in place, where WriteOnly alone would truncate the finished
    // copy. The time is set last, after the data has been written, and failing to set it does not
    // make the copy fail.
    if (written.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        written.setFileTime(source.lastModified(), QFileDevice::FileModificationTime);
    return true;
}

}   // namespace

bool Copy(const QString &sourcePattern, const QString &destinationFolder, Collision collision,
          const ReplaceQuestion &ask, const ProblemReport &report)
{
    Copier copier(collision, ask, report);
    const QFileInfo pattern(sourcePattern);

    QFileInfoList sources;
    // Only the last part of the path may hold wildcards; in a folder part they are taken
    // literally. A pattern that matches nothing leaves the list empty, and the result is then
    // true.
    if (hasWildcard(pattern.fileName())) {
        const QDir folder(pattern.path());
        if (!folder.exists()) {
            copier.fail(QStringLiteral("Der Ordner \"%1\" wurde nicht gefunden.")
                            .arg(QDir::toNativeSeparators(pattern.path())));
            return false;
        }
        // "*.*" means every entry, also names without a dot.
        QString filter = pattern.fileName();
        if (filter == QLatin1String("*.*"))
            filter = QStringLiteral("*");
        sources = folder.entryInfoList({filter}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    } else {
        if (!pattern.exists()) {
            copier.fail(QStringLiteral("\"%1\" wurde nicht gefunden.").arg(QDir::toNativeSeparators(sourcePattern)));
            return false;
        }
        sources << pattern;
    }

    if (!QDir().mkpath(destinationFolder)) {
        copier.fail(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                        .arg(QDir::toNativeSeparators(destinationFolder)));
        return false;
    }
    bool complete = true;
    for (const QFileInfo &source : sources) {
        if (!copier.copyEntry(source, destinationFolder))
            complete = false;
        if (copier.stopped())
            return false;
    }
    return complete;
}

}   // namespace FileCopy
