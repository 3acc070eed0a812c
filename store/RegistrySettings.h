#pragma once
// Per-user settings under a registry-style key path, kept in QSettings.
//
// A key path "Software\<organisation>\<application>\<group>\..." names the settings of
// QSettings(NativeFormat, UserScope, organisation, application) and the group below it, so
// "Software\QOM\Lorbeerblatt\Files" is the group [Files] of ~/.config/QOM/Lorbeerblatt.conf.
// Errors are raised as ERegistryException.

#include "store/Errors.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class QSettings;

enum ProfileAction {
    paReadLocalMachine,
    paWriteLocalMachine,
    paReadCurrentUser,
    paWriteCurrentUser
};

class RegistrySettings : public QObject
{
    Q_OBJECT
public:
    explicit RegistrySettings(QObject *owner = nullptr);
    ~RegistrySettings() override;

    // Plain stored values; none of them steers the operations below.
    QString Category = QStringLiteral("Main");
    QString KeyName = QStringLiteral("LastUsed");
    QString DefaultValue;   // today's date as text, "dd.MM.yyyy"
    QString DataString;
    QString IniFileName = QStringLiteral("Software\\QOM\\ZiVira");
    ProfileAction Action = paReadCurrentUser;

    // Makes keyPath the current key ("RegOpenKey failed!" when it cannot be opened).
    void OpenKey(const QString &keyPath);
    // Stores value under valueName, replacing an existing one, and writes it to disk.
    void WriteValue(const QString &keyPath, const QString &valueName, const QString &value);
    // One value of WriteValues: the key path, the value's name and its text.
    struct Entry
    {
        QString keyPath;
        QString valueName;
        QString value;
    };
    // Stores all entries and writes them to disk in one go: the settings file is replaced
    // as a whole, so after a crash it holds either all of them or none. The key paths must
    // name the same settings file; raises like WriteValue.
    void WriteValues(const QList<Entry> &entries);
    // The stored text (up to a NUL character); a missing value raises.
    QString ReadValue(const QString &keyPath, const QString &valueName);
    // ReadValue, or defaultValue when that raises.
    QString ReadValueDef(const QString &keyPath, const QString &valueName, const QString &defaultValue);

    // The settings file that keyPath maps to (empty when the path maps to none).
    static QString SettingsFileFor(const QString &keyPath);

private:
    std::unique_ptr<QSettings> m_settings;
};
