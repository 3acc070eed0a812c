/*
 * Maps backslash-separated key paths to QSettings files and groups, and stores and reads text
 * values there. Paths are split by locate, whose valid flag has to be checked before its names are
 * used. ReadValue and WriteValue go through OpenKey, so each call replaces m_settings and changes
 * the current key. WriteValues works on a QSettings object of its own and leaves m_settings alone.
 * Failures are thrown, except in ReadValueDef, which swaps them for its default, and in
 * SettingsFileFor, which returns an empty text.
 */
#include "store/RegistrySettings.h"

#include <QDate>
#include <QSettings>
#include <QStringList>

namespace {

struct KeyLocation
{
    QString organisation;
    QString application;
    QString group;
    bool valid = false;
};

// "Software\Org\App\A\B" -> organisation Org, application App, group "A/B".
KeyLocation locate(const QString &keyPath)
{
    KeyLocation loc;
    // Empty parts are dropped, so leading, trailing or doubled backslashes make no difference.
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0)
        return loc;
    loc.organisation = parts.at(1);
    // With two parts, such as "Software\QOM", the application stays empty and the settings are
    // those of the organisation as a whole.
    loc.application = parts.size() > 2 ? parts.at(2) : QString();
    // Organisation and application name the settings file: they must stay plain names.
    for (const QString &name : {loc.organisation, loc.application}) {
        if (name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
            return loc;
    }
    loc.group = parts.mid(3).join(QLatin1Char('/'));
    loc.valid = true;
    return loc;
}

}   // namespace

RegistrySettings::RegistrySettings(QObject *owner)
    : QObject(owner), DefaultValue(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))
{}

RegistrySettings::~RegistrySettings() = default;

void RegistrySettings::OpenKey(const QString &keyPath)
{
    // The old key goes first, so a failed open leaves no current key instead of the previous one.
    m_settings.reset();
    const KeyLocation loc = locate(keyPath);
    if (!loc.valid)
        throw ERegistryException(QStringLiteral("RegOpenKey failed!"));
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, loc.organisation, loc.application);
    if (settings->status() == QSettings::AccessError)
        throw ERegistryException(QStringLiteral("RegOpenKey failed!"));
    if (!loc.group.isEmpty())
        settings->beginGroup(loc.group);
    m_settings = std::move(settings);
}

void RegistrySettings::WriteValue(const QString &keyPath, const QString &valueName, const QString &value)
{
    OpenKey(keyPath);
    // Both texts go into one arg call, so a "%2" inside the key is not replaced in turn.
    const QString failed = QStringLiteral("RegSetValue failed: %1 set to %2").arg(keyPath + valueName, value);
    // QSettings takes a slash as a group separator, so such a name would land in another group;
    // the backslash has the same role in the key paths.
    if (valueName.contains(QLatin1Char('/')) || valueName.contains(QLatin1Char('\\')))
        throw ERegistryException(failed);
    m_settings->setValue(valueName, value);
    // setValue only changes memory; sync writes the file now, and only then can status tell
    // whether that worked.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw ERegistryException(failed);
}

void RegistrySettings::WriteValues(const QList<Entry> &entries)
{
    if (entries.isEmpty())
        return;
    const QString file = SettingsFileFor(entries.constFirst().keyPath);
    QSettings *settings = nullptr;
    std::unique_ptr<QSettings> whole;
    for (const Entry &entry : entries) {
        const QString failed =
            QStringLiteral("RegSetValue failed: %1 set to %2").arg(entry.keyPath + entry.valueName, entry.value);
        const KeyLocation loc = locate(entry.keyPath);
        if (!loc.valid)
            throw ERegistryException(QStringLiteral("RegOpenKey failed!"));
        if (SettingsFileFor(entry.keyPath) != file || entry.valueName.contains(QLatin1Char('/'))
            || entry.valueName.contains(QLatin1Char('\\')) || entry.valueName.isEmpty())
            throw ERegistryException(failed);
        if (!settings) {
            whole = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, loc.organisation,
                                                loc.application);
            if (whole->status() == QSettings::AccessError)
                throw ERegistryException(QStringLiteral("RegOpenKey failed!"));
            settings = whole.get();
        }
        // No group is opened here, since the entries may lie in different groups. The group is
        // part of the key instead: group "A/B" and name "Template1" give "A/B/Template1".
        settings->setValue(loc.group.isEmpty() ? entry.valueName : loc.group + QLatin1Char('/') + entry.valueName,
                           entry.value);
    }
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        const Entry &first = entries.constFirst();
        throw ERegistryException(
            QStringLiteral("RegSetValue failed: %1 set to %2").arg(first.keyPath + first.valueName, first.value));
    }
}

QString RegistrySettings::ReadValue(const QString &keyPath, const QString &valueName)
{
    OpenKey(keyPath);
    const QString failed = QStringLiteral("RegQueryValue failed: %1").arg(keyPath + valueName);
    if (valueName.isEmpty() || !m_settings->contains(valueName))
        throw ERegistryException(failed);
    const QVariant value = m_settings->value(valueName);
    // A hand-edited line "a, b" reads as a list; its text is still the value.
    QString text =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", ")) : value.toString();
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

QString RegistrySettings::ReadValueDef(const QString &keyPath, const QString &valueName, const QString &defaultValue)
{
    try {
        // A stored empty text is a value and comes back as it is; the default is for a missing
        // value or a key that cannot be opened.
        return ReadValue(keyPath, valueName);
    } catch (const std::exception &) {
        return defaultValue;
    }
}

QString RegistrySettings::SettingsFileFor(const QString &keyPath)
{
    const KeyLocation loc = locate(keyPath);
    if (!loc.valid)
        return QString();
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, loc.organisation, loc.application).fileName();
}
