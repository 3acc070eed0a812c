#pragma once
// The list "Zuletzt verwendet": the last projects used, newest first, each the three paths
// of the configuration. Kept in the settings group "Zuletzt" below the program's key as the
// values Template1, Results1, WebOut1 ... Template5, Results5, WebOut5.

#include "store/RegistrySettings.h"

#include <QList>
#include <QString>

struct ProjectPaths
{
    QString templatePath;
    QString resultsPath;
    QString webOutDir;

    bool operator==(const ProjectPaths &other) const
    {
        return templatePath == other.templatePath && resultsPath == other.resultsPath && webOutDir == other.webOutDir;
    }
};

namespace RecentProjects {

constexpr int MaxEntries = 5;
inline const QString GroupName = QStringLiteral("Zuletzt");

// The list below baseKey ("Software\QOM\<program>"); entries without a template are skipped.
QList<ProjectPaths> Read(RegistrySettings &settings, const QString &baseKey);

// The list with project in front: an entry with the same template and results file moves
// up (taking the new web folder), the oldest beyond MaxEntries drops out. A project without
// a template leaves the list as it is.
QList<ProjectPaths> WithFront(QList<ProjectPaths> list, const ProjectPaths &project);

// The entries of list as settings values (all MaxEntries slots, empty ones cleared), to be
// written with the other settings in one go.
QList<RegistrySettings::Entry> Entries(const QList<ProjectPaths> &list, const QString &baseKey);

}   // namespace RecentProjects
