/*
 * Chooses the folder of the shipped data by checking the disk on each call; a plain file at the
 * installed path counts as absent.
 */
#include "store/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lb {

QString dataFolderFor(const QString &executableFolder)
{
    const QString installed = QDir::cleanPath(executableFolder + QStringLiteral("/../share/lorbeerblatt"));
    return QFileInfo(installed).isDir() ? installed : QDir::cleanPath(executableFolder);
}

QString dataFolder()
{
    return dataFolderFor(QCoreApplication::applicationDirPath());
}

}   // namespace lb
