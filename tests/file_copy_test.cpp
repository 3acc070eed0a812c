// The recursive file copy on real folders: wildcard and plain sources, folders as
// subfolders, and the three ways of meeting an existing file.

#include "store/FileCopy.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Utf8.h"
#include "ui/ReplaceFileQuestion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using FileCopy::Collision;
using lb::MessageAnswer;
using lbtest::u;

// Each test gets a new fixture object, and with it a fresh temporary folder, the same four source
// files and a message count of its own. Only the path of target is set here; the folder itself
// appears once a test or a copy writes into it.
class FileCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-built source tree.
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(u("Quelle"));
        target = dir.filePath(u("Ziel"));
        // Each name covers a case of its own: a normal extension, no dot at all, a leading dot
        // (hidden on Unix) and a file two folders down. The contents differ, so a mixed-up copy
        // shows.
        write(source + u("/a.txt"), "A");
        write(source + u("/ohne_punkt"), "B");
        write(source + u("/.versteckt"), "C");
        write(source + u("/Unter/tief/d.css"), "D");
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper; a
    // test calling it runs on, though already marked as failed. An existing file is truncated and
    // overwritten.
    static void write(const QString &path, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that can't be opened gives a marker text instead of empty bytes, so it can't pass for
    // an empty file in a comparison.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Every file below a folder, relative, sorted.
    static QStringList tree(const QString &folder)
    {
        QStringList files;
        QDir base(folder);
        // A std::function, since the lambda has to call itself by name. Folders are entered but
        // not listed, so an empty or missing folder gives an empty list.
        std::function<void(const QString &)> walk = [&](const QString &path) {
            for (const QFileInfo &entry :
                 QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (entry.isDir())
                    walk(entry.filePath());
                else
                    files << base.relativeFilePath(entry.filePath());
            }
        };
        walk(folder);
        // QString sorts by code unit: "." before capitals, capitals before small letters. Expected
        // lists must follow that, hence ".versteckt", "Unter/...", "a.txt", "ohne_punkt".
        files.sort();
        return files;
    }

    QTemporaryDir dir;
    QString source, target;
    lbtest::MessageRecorder messages;
};

TEST_F(FileCopyTest, WildcardCopiesEverythingInTheFolderWithSubfolders)
{
    // "*.*" has to match "ohne_punkt" too, which has no dot, and the two missing target levels
    // have to be created.
    EXPECT_TRUE(FileCopy::Copy(source + u("/*.*"), target + u("/neu/tiefer"), Collision::Replace));
    EXPECT_EQ(tree(target + u("/neu/tiefer")),
              (QStringList {u(".versteckt"), u("Unter/tief/d.css"), u("a.txt"), u("ohne_punkt")}));
    EXPECT_EQ(read(target + u("/neu/tiefer/Unter/tief/d.css")), QByteArray("D"));
    EXPECT_EQ(messages.count(), 0);

    EXPECT_TRUE(FileCopy::Copy(source + u("/*.css"), target + u("/css"), Collision::Replace));
    EXPECT_EQ(tree(target + u("/css")), QStringList {});   // d.css lies in a subfolder
    EXPECT_TRUE(FileCopy::Copy(source + u("/a.*"), target + u("/a"), Collision::Replace));
    EXPECT_EQ(tree(target + u("/a")), QStringList {u("a.txt")});
}

TEST_F(FileCopyTest, AFolderArrivesAsASubfolderAndAFileAsAFile)
{
    // Without a wildcard the folder's own name is kept, so everything lands below "Quelle" in the
    // target.
    EXPECT_TRUE(FileCopy::Copy(source, target, Collision::Replace));
    EXPECT_EQ(tree(target),
              (QStringList {u("Quelle/.versteckt"), u("Quelle/Unter/tief/d.css"), u("Quelle/a.txt"),
                            u("Quelle/ohne_punkt")}));
    EXPECT_TRUE(FileCopy::Copy(source + u("/a.txt"), target + u("/einzeln"), Collision::Replace));
    EXPECT_EQ(read(target + u("/einzeln/a.txt")), QByteArray("A"));
    // The copy keeps the modification time of its original.
    EXPECT_EQ(QFileInfo(target + u("/einzeln/a.txt")).lastModified(), QFileInfo(source + u("/a.txt")).lastModified());
}

TEST_F(FileCopyTest, ReplaceOverwritesSilentlyAndRenameKeepsBoth)
{
    write(target + u("/a.txt"), "alt");
    // This name doesn't exist in the source; it shows that a copy leaves unrelated files in the
    // target alone.
    write(target + u("/fremd.txt"), "bleibt");
    EXPECT_TRUE(FileCopy::Copy(source + u("/*.*"), target, Collision::Replace));
    EXPECT_EQ(read(target + u("/a.txt")), QByteArray("A"));
    EXPECT_EQ(read(target + u("/fremd.txt")), QByteArray("bleibt"));
    EXPECT_EQ(messages.count(), 0);

    // The first call finds "a.txt" taken and uses "Kopie von a.txt"; the second finds both taken
    // and goes on to "Kopie (2) von a.txt".
    EXPECT_TRUE(FileCopy::Copy(source + u("/a.txt"), target, Collision::Rename));
    EXPECT_TRUE(FileCopy::Copy(source + u("/a.txt"), target, Collision::Rename));
    EXPECT_EQ(read(target + u("/Kopie von a.txt")), QByteArray("A"));
    EXPECT_EQ(read(target + u("/Kopie (2) von a.txt")), QByteArray("A"));
    EXPECT_EQ(read(target + u("/a.txt")), QByteArray("A"));
    // A file copied onto itself gets a new name too, and Replace refuses it.
    EXPECT_TRUE(FileCopy::Copy(target + u("/fremd.txt"), target, Collision::Rename));
    EXPECT_EQ(read(target + u("/Kopie von fremd.txt")), QByteArray("bleibt"));
    // Source and target are one file here, so opening it for writing would empty it before it was
    // read. The content is checked again for that reason.
    EXPECT_FALSE(FileCopy::Copy(target + u("/fremd.txt"), target, Collision::Replace));
    EXPECT_EQ(read(target + u("/fremd.txt")), QByteArray("bleibt"));
}

TEST_F(FileCopyTest, AskFollowsTheAnswers)
{
    const QStringList names = {u("a.txt"), u("ohne_punkt"), u(".versteckt")};
    const struct
    {
        std::vector<MessageAnswer> answers;
        bool result;
        int questions;
        // One letter per file in copy order: ".versteckt", "a.txt", "ohne_punkt". In "NYY", No
        // keeps the first, YesToAll replaces the second, and the third follows unasked, which
        // makes two questions.
        const char *replaced;
    } cases[] = {
        {{MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Yes}, true, 3, "YNY"},
        {{MessageAnswer::No, MessageAnswer::YesToAll}, true, 2, "NYY"},   // no question after "Ja, alle"
        {{MessageAnswer::Yes, MessageAnswer::Cancel}, false, 2, "YNN"},   // nothing after a cancel
    };
    for (const auto &c : cases) {
        // Without this, "Unter/tief/d.css" from the previous round would collide as well and raise
        // a fourth question.
        QDir(target).removeRecursively();
        for (const QString &name : names)
            write(target + u("/") + name, "alt");
        messages.clear();
        for (MessageAnswer answer : c.answers)
            messages.queueAnswer(answer);
        EXPECT_EQ(FileCopy::Copy(source + u("/*.*"), target, Collision::Ask, AskReplaceFile), c.result) << c.replaced;
        EXPECT_EQ(messages.count(), c.questions) << c.replaced;
        for (const auto &m : messages.messages())
            EXPECT_EQ(m.buttons, lb::MessageButtons::YesAllNoCancel);
        // Entries go in name order: ".versteckt", "Unter", "a.txt", "ohne_punkt".
        const struct
        {
            const char *name, *content;
        } files[] = {{".versteckt", "C"}, {"a.txt", "A"}, {"ohne_punkt", "B"}};
        // The index picks the same file in both places, so the order of files[] must match the
        // letters in replaced.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(read(target + u("/") + u(files[i].name)),
                      QByteArray(c.replaced[i] == 'Y' ? files[i].content : "alt"))
                << c.replaced << " " << files[i].name;
    }
}

TEST_F(FileCopyTest, ProblemsAreReportedAndNothingHalfWrittenStays)
{
    // A missing source.
    EXPECT_FALSE(FileCopy::Copy(dir.filePath(u("fehlt/*.*")), target, Collision::Replace, {}, ShowCopyProblem));
    EXPECT_FALSE(FileCopy::Copy(dir.filePath(u("fehlt.txt")), target, Collision::Replace, {}, ShowCopyProblem));
    // A folder copied into itself.
    EXPECT_FALSE(FileCopy::Copy(source, source + u("/Unter"), Collision::Replace, {}, ShowCopyProblem));
    // A folder where a file must go.
    ASSERT_TRUE(QDir().mkpath(target + u("/a.txt")));
    EXPECT_FALSE(FileCopy::Copy(source + u("/a.txt"), target, Collision::Replace, {}, ShowCopyProblem));

    // Four failing calls, one box each: a problem is neither swallowed nor reported twice.
    ASSERT_EQ(messages.count(), 4);
    for (const auto &m : messages.messages()) {
        EXPECT_EQ(m.title, u("Fehler beim Kopieren"));
        EXPECT_EQ(m.icon, lb::MessageIcon::Error);
    }
    EXPECT_EQ(tree(source), (QStringList {u(".versteckt"), u("Unter/tief/d.css"), u("a.txt"), u("ohne_punkt")}));
    // Lists the entries directly because tree() leaves out folders, and "a.txt" is one here. Any
    // leftover of a failed copy, under whatever name, would show up beside it.
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {u("a.txt")});
}

}   // namespace
