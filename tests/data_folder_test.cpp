// Where the program finds its shipped data: beside the executable in a build tree, in
// share/lorbeerblatt of the prefix when installed.

#include "store/DataFolder.h"
#include "tests/support/SqliteFixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(DataFolder, InstalledBesideBinInShareAndInABuildTreeBesideTheExecutable)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const QDir root(prefix.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("build/bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/share/lorbeerblatt")));

    EXPECT_EQ(lb::dataFolderFor(root.filePath(QStringLiteral("usr/bin"))),
              root.filePath(QStringLiteral("usr/share/lorbeerblatt")));
    EXPECT_EQ(lb::dataFolderFor(root.filePath(QStringLiteral("build/bin"))),
              root.filePath(QStringLiteral("build/bin")));
}

TEST(DataFolder, TheTestsFindTheShippedDataOfTheBuildTree)
{
    EXPECT_EQ(lb::dataFolder(), QDir::cleanPath(lbtest::programDir()));
    EXPECT_TRUE(QDir(lb::dataFolder()).exists(QStringLiteral("Ehrenblatt/Templates/UTemplate001.abs")));
}

}   // namespace
