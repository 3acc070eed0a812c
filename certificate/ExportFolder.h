#pragma once
// The folder a web export writes into, and what it leaves there.
//
// Into a folder that does not exist yet, the export writes into a fresh folder beside it
// (".<name>.neu-<n>") that Finish() renames into place once index.htm is written: an export
// that fails or is stopped leaves nothing behind. Into an existing folder it writes as it
// is; the older page stays whole until the new one replaces it.
//
// Each export keeps the list of the PDFs it wrote in ".lorbeerblatt-export" beside
// index.htm. Once the new page is in place, the PDFs of the previous list that this run did
// not write are removed, and no other file: what the export did not write, it never touches.

#include <QSet>
#include <QString>
#include <QStringList>

class ExportFolder
{
public:
    static inline const QString ListName = QStringLiteral(".lorbeerblatt-export");

    // folder: the configured export folder. Raises ELorbeerblatt when the fresh folder
    // cannot be made.
    explicit ExportFolder(const QString &folder);
    // Unless finished: a fresh folder is removed with all it holds; into an existing one, the
    // list then also names the PDFs this run put in place, so that a later run may remove them.
    ~ExportFolder();
    ExportFolder(const ExportFolder &) = delete;
    ExportFolder &operator=(const ExportFolder &) = delete;

    // The folder to write into now, with a separator at its end.
    const QString &WorkDir() const { return m_work; }
    // Whether WorkDir() is the fresh folder, which nobody sees before Finish().
    bool Fresh() const { return m_fresh; }

    // A PDF put into WorkDir()/PDF/ by this run (its file name).
    void Wrote(const QString &pdfName);

    // After index.htm is written into WorkDir(): the fresh folder renamed into place, the
    // new list written, the stale PDFs removed. Raises ELorbeerblatt when the fresh folder
    // cannot be put in place (it is removed then).
    void Finish();

    // The PDFs a list names that an export may remove: "PDF/<name>.pdf", no other folder.
    static QStringList ReadList(const QString &listPath);

private:
    void writeList(const QString &folder, const QStringList &entries) const;

    QString m_target;   // the configured folder, with a separator at its end
    QString m_work;
    bool m_fresh = false;
    bool m_finished = false;
    QStringList m_previous;   // entries of the list the previous export left
    QStringList m_written;    // entries of this run, in writing order
    QSet<QString> m_writtenSet;
};
