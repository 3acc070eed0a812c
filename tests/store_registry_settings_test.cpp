// The settings component on real QSettings files in the private configuration folder that
// the test main sets up.

#include "store/RegistrySettings.h"
#include "tests/support/QStringPrinter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Writes values under registry-style key paths and reads them back, through a second
// RegistrySettings object or straight from the file with QSettings, so that a value held only in
// the writing object would not pass. The tests share one configuration folder, and what one writes
// stays there for the next. Tests for missing values therefore use names that no other test
// writes. Failures are expected as ERegistryException with the full key in the text.
const QString kFiles = QStringLiteral("Software\\QOM\\Lorbeerblatt\\Files");

// These defaults hold before any property is set. DefaultValue is today's date as text, and the
// number behind paWriteCurrentUser is pinned as well as its name.
TEST(RegistrySettings, PropertiesAtCreation)
{
    RegistrySettings reg;
    EXPECT_EQ(reg.Category, QStringLiteral("Main"));
    EXPECT_EQ(reg.KeyName, QStringLiteral("LastUsed"));
    EXPECT_EQ(reg.DefaultValue, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(reg.DataString.isEmpty());
    EXPECT_EQ(reg.IniFileName, QStringLiteral("Software\\QOM\\ZiVira"));
    EXPECT_EQ(reg.Action, paReadCurrentUser);
    EXPECT_EQ(static_cast<int>(paWriteCurrentUser), 3);
}

TEST(RegistrySettings, KeyPathMapsToTheProgramsSettingsFileAndGroup)
{
    {
        // The writer goes out of scope before the file is looked at, so whatever it had open is
        // finished by then.
        RegistrySettings reg;
        reg.WriteValue(kFiles, QStringLiteral("Template"), QStringLiteral("/home/x/UTemplate001.abs"));
        reg.WriteValue(QStringLiteral("Software\\QOM\\Lorbeerblatt\\Main"), QStringLiteral("LastUsed"),
                       QStringLiteral("21.12.2026 09:00:00"));
    }
    // For Software\QOM\Lorbeerblatt\Files, QOM becomes the folder, Lorbeerblatt the file name with
    // .conf added, and Files the group inside it. The leading Software does not appear in the
    // path.
    const QString expectedFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                     .filePath(QStringLiteral("QOM/Lorbeerblatt.conf"));
    EXPECT_EQ(RegistrySettings::SettingsFileFor(kFiles), expectedFile);
    QSettings direct(expectedFile, QSettings::IniFormat);
    EXPECT_EQ(direct.value(QStringLiteral("Files/Template")).toString(), QStringLiteral("/home/x/UTemplate001.abs"));
    EXPECT_EQ(direct.value(QStringLiteral("Main/LastUsed")).toString(), QStringLiteral("21.12.2026 09:00:00"));

    RegistrySettings fresh;
    EXPECT_EQ(fresh.ReadValue(kFiles, QStringLiteral("Template")), QStringLiteral("/home/x/UTemplate001.abs"));
    // Another program name has settings of its own.
    EXPECT_EQ(fresh.ReadValueDef(QStringLiteral("Software\\QOM\\Lorbeerblatt2\\Files"), QStringLiteral("Template"),
                                 QStringLiteral("default")),
              QStringLiteral("default"));
}

TEST(RegistrySettings, MissingValuesRaiseOrGiveTheDefault)
{
    RegistrySettings reg;
    try {
        reg.ReadValue(kFiles, QStringLiteral("NoSuchValue"));
        FAIL() << "no error for a missing value";
    } catch (const ERegistryException &e) {
        // Key path and value name are joined without a separator, so Files and NoSuchValue read as
        // one word.
        EXPECT_EQ(e.message(), QStringLiteral("RegQueryValue failed: Software\\QOM\\Lorbeerblatt\\FilesNoSuchValue"));
    }
    // The default comes back exactly as given; %userprofile% is not expanded here.
    EXPECT_EQ(reg.ReadValueDef(kFiles, QStringLiteral("NoSuchValue"), QStringLiteral("%userprofile%\\documents")),
              QStringLiteral("%userprofile%\\documents"));
    // An empty value is a value: it reads back empty, not as the default.
    reg.WriteValue(kFiles, QStringLiteral("WebOut"), QString());
    EXPECT_EQ(reg.ReadValueDef(kFiles, QStringLiteral("WebOut"), QStringLiteral("default")), QString());

    // A key path turns into a file path, so one without the needed parts, or with "..", is refused
    // instead of being mapped somewhere else.
    EXPECT_THROW(reg.OpenKey(QStringLiteral("Nowhere")), ERegistryException);
    EXPECT_THROW(reg.OpenKey(QStringLiteral("Software\\..\\x")), ERegistryException);
    // ReadValueDef answers an empty key path with the default and does not raise.
    EXPECT_EQ(reg.ReadValueDef(QString(), QStringLiteral("Template"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST(RegistrySettings, ValuesOfAnyLengthAndCharacterReadBackWhole)
{
    // The lengths 255 and 256 lie on either side of a one-byte limit. "@Invalid()" is what
    // QSettings itself writes for an invalid value, so as plain text it must be escaped. Commas,
    // semicolons, quotes, line breaks and outer blanks all have a meaning in an INI file or get
    // lost without quoting.
    const QString values[] = {
        QString(255, QLatin1Char('a')),
        QString(256, QLatin1Char('b')),
        QStringLiteral("C:\\Users\\Jürgen Groß\\Documents\\Ehrenblatt\\Results\\Results.abs")
            + QString(4000, QLatin1Char('x')),
        QStringLiteral("@Invalid()"),
        QStringLiteral("a=b; c#d \"quoted\" 'single' \\\\server\\share"),
        QStringLiteral("line 1\nline 2\ttab"),
        QStringLiteral("Lauf, Verein, Ort"),
        QStringLiteral(" leading and trailing blanks "),
    };
    RegistrySettings reg;
    for (const QString &v : values) {
        reg.WriteValue(kFiles, QStringLiteral("Results"), v);
        RegistrySettings other;
        EXPECT_EQ(other.ReadValue(kFiles, QStringLiteral("Results")), v);
    }
    // A line edited by hand without quotes reads as its text.
    {
        // Removes the value left by the loop, so that the line appended below is the only Results
        // entry. The block ends here so that QSettings has written its change before the file is
        // opened by hand.
        QSettings direct(RegistrySettings::SettingsFileFor(kFiles), QSettings::IniFormat);
        direct.remove(QStringLiteral("Files/Results"));
    }
    {
        QFile conf(RegistrySettings::SettingsFileFor(kFiles));
        ASSERT_TRUE(conf.open(QIODevice::Append | QIODevice::Text));
        // QSettings takes an unquoted comma as a list separator and would give the two items a and
        // b; the component has to return the single text "a, b".
        conf.write("[Files]\nResults=a, b\n");
    }
    EXPECT_EQ(RegistrySettings().ReadValue(kFiles, QStringLiteral("Results")), QStringLiteral("a, b"));

    // The text ends at a NUL character, as a registry string does.
    reg.WriteValue(kFiles, QStringLiteral("Results"), QStringLiteral("abc") + QChar(0) + QStringLiteral("def"));
    EXPECT_EQ(reg.ReadValue(kFiles, QStringLiteral("Results")), QStringLiteral("abc"));
}

TEST(RegistrySettings, WriteFailureRaises)
{
    // The organisation's folder is a file, so its settings file cannot be written.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // QOMBlocked is the second part of the key path below and would have to be a folder. A plain
    // file of that name makes it impossible to create the settings file inside.
    QFile blocker(QDir(config).filePath(QStringLiteral("QOMBlocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RegistrySettings reg;
    try {
        reg.WriteValue(QStringLiteral("Software\\QOMBlocked\\Lorbeerblatt\\Files"), QStringLiteral("Template"),
                       QStringLiteral("/x.abs"));
        FAIL() << "no error for a settings file that cannot be written";
    } catch (const ERegistryException &e) {
        // The text also carries the value that was lost, and again joins key path and name without
        // a separator.
        EXPECT_EQ(
            e.message(),
            QStringLiteral("RegSetValue failed: Software\\QOMBlocked\\Lorbeerblatt\\FilesTemplate set to /x.abs"));
    }
}

}   // namespace
