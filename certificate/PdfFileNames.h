#pragma once
// File names of the certificates of one web export: RaceID + AthleteID + ".pdf", made safe
// for the PDF folder and distinct within the export.

#include <QHash>
#include <QSet>
#include <QString>

class PdfFileNames
{
public:
    // The name for the next athlete in print order. The first athlete to arrive at a name
    // keeps it; a later one whose name came out the same gets "_2", "_3", ... before ".pdf".
    // Names that differ only in letter case count as the same: the export folder may lie on
    // a file system or web server that does not tell them apart.
    QString Claim(const QString &raceId, const QString &athleteId);

    // RaceID + AthleteID + ".pdf" with every character that could leave the folder or that a
    // file system refuses ("/", "\", control characters, < > : " | ? *) replaced by "_";
    // a name of dots only (or none) becomes underscores; overlong names are shortened.
    static QString SafeName(const QString &raceId, const QString &athleteId);

    // The name as it stands in a link of the page (URL-encoded; ordinary names unchanged).
    static QString LinkTarget(const QString &fileName);

    // The temporary name under which a PDF (a path or a bare name) is written before it is
    // renamed into place: the name with ".part" appended.
    static QString TemporaryName(const QString &fileName);
    // Whether a bare file name is one TemporaryName can give for a name made here: a
    // leftover of an export that was killed. Anything else in the folder is not ours.
    static bool IsTemporaryName(const QString &fileName);

    // File systems allow 255 bytes per name; the rest is kept free for the temporary names
    // under which a file is written before it is renamed into place.
    static constexpr int MaxNameBytes = 200;

private:
    static QString safeStem(const QString &stem);
    static QString fitted(const QString &stem, const QString &suffix);

    QSet<QString> m_taken;              // case-folded
    QHash<QString, int> m_nextSuffix;   // per stem: the first suffix that may be free
};
