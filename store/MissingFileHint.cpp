/*
 * Checks paths on disk at the moment of the call and words a German hint for those that name no
 * file. A path that exists yields a null string, which is dropped before the sentences are joined,
 * so the way out is added once even when both files are missing.
 */
#include "store/MissingFileHint.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace lb {

namespace {

QString missingOne(const QString &path, const QString &kind)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("Es ist keine %1 gewählt.").arg(kind);
    // A folder is not a file either, so a path to a directory is reported as missing.
    if (QFileInfo(path).isFile())
        return QString();
    return QStringLiteral("Die %1 %2 gibt es nicht.").arg(kind, QDir::toNativeSeparators(path));
}

QString withWayOut(const QStringList &missing)
{
    QStringList lines = missing;
    lines.removeAll(QString());
    if (lines.isEmpty())
        return QString();
    return lines.join(QLatin1Char(' ')) + QLatin1Char(' ') + MissingFileWayOut;
}

}   // namespace

QString missingFileHint(const QString &templatePath, const QString &resultsPath)
{
    return withWayOut({missingOne(templatePath, QStringLiteral("Templatedatei")),
                       missingOne(resultsPath, QStringLiteral("Ergebnisdatei"))});
}

QString missingResultsFileHint(const QString &resultsPath)
{
    return withWayOut({missingOne(resultsPath, QStringLiteral("Ergebnisdatei"))});
}

QString withMissingFileHint(const QString &failure, const QString &templatePath, const QString &resultsPath)
{
    const QString hint = missingFileHint(templatePath, resultsPath);
    return hint.isEmpty() ? failure : failure + QStringLiteral("\n\n") + hint;
}

}   // namespace lb
