/*
 * Turns the list of recent projects into numbered settings values and back. A slot number is the
 * place in the list plus one, so the newest project goes to slot 1. Nothing is written here: Read
 * asks the settings for each slot, WithFront returns a changed copy, and Entries gives values that
 * the caller has to store.
 */
#include "store/RecentProjects.h"

namespace RecentProjects {

namespace {

QString key(const char *name, int slot)
{
    return QString::fromLatin1(name) + QString::number(slot);
}

QString groupKey(const QString &baseKey)
{
    return baseKey + QLatin1Char('\\') + GroupName;
}

}   // namespace

QList<ProjectPaths> Read(RegistrySettings &settings, const QString &baseKey)
{
    QList<ProjectPaths> list;
    const QString group = groupKey(baseKey);
    for (int slot = 1; slot <= MaxEntries; ++slot) {
        ProjectPaths entry {settings.ReadValueDef(group, key("Template", slot), QString()),
                            settings.ReadValueDef(group, key("Results", slot), QString()),
                            settings.ReadValueDef(group, key("WebOut", slot), QString())};
        // A gap closes here: with only slots 1 and 3 filled, slot 3 becomes the second entry.
        if (!entry.templatePath.isEmpty())
            list << entry;
    }
    return list;
}

QList<ProjectPaths> WithFront(QList<ProjectPaths> list, const ProjectPaths &project)
{
    if (project.templatePath.isEmpty())
        return list;
    list.removeIf([&project](const ProjectPaths &entry) {
        return entry.templatePath == project.templatePath && entry.resultsPath == project.resultsPath;
    });
    list.prepend(project);
    while (list.size() > MaxEntries)
        list.removeLast();
    return list;
}

QList<RegistrySettings::Entry> Entries(const QList<ProjectPaths> &list, const QString &baseKey)
{
    QList<RegistrySettings::Entry> entries;
    const QString group = groupKey(baseKey);
    // All slots are produced because a shorter list must overwrite leftovers: with two projects,
    // slots 3 to 5 get empty texts, which Read then skips.
    for (int slot = 1; slot <= MaxEntries; ++slot) {
        const ProjectPaths entry = slot <= list.size() ? list.at(slot - 1) : ProjectPaths {};
        entries << RegistrySettings::Entry {group, key("Template", slot), entry.templatePath}
                << RegistrySettings::Entry {group, key("Results", slot), entry.resultsPath}
                << RegistrySettings::Entry {group, key("WebOut", slot), entry.webOutDir};
    }
    return entries;
}

}   // namespace RecentProjects
