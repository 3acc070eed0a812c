#pragma once
// A fixture for tests that run the built program on a private copy of the sample project:
// its templates folder and results file copied into a temporary folder, the settings file
// removed before and after, so the program reads only what the test gives it.

#include "app/MainWindow.h"
#include "store/RegistrySettings.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lbtest {

// The settings file the program reads its paths from.
inline QString settingsFile()
{
    return RegistrySettings::SettingsFileFor(MainWindow::IniBaseKey() + QStringLiteral("\\Files"));
}

class SampleProjectRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(settingsFile());
        ASSERT_TRUE(dir.isValid());
        const QString sample = programDir() + QStringLiteral("/Ehrenblatt");
        ASSERT_TRUE(copyFolder(sample + QStringLiteral("/Templates"), dir.filePath(QStringLiteral("Templates"))));
        templateFile = dir.filePath(QStringLiteral("Templates/UTemplate001.abs"));
        results = dir.filePath(QStringLiteral("Results.abs"));
        ASSERT_TRUE(QFile::copy(sample + QStringLiteral("/Results/Results.abs"), results));
        QFile(results).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void TearDown() override { QFile::remove(settingsFile()); }

    // The arguments with this run's template and results.
    QStringList withFiles(QStringList arguments) const
    {
        return arguments << QStringLiteral("--template") << templateFile << QStringLiteral("--results") << results;
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    QString templateFile, results;
};

}   // namespace lbtest
