// The extras table of a template file: absent in older files, created on first write, values
// replaced and removed per (element, key), the element rows left as they are.

#include "store/Errors.h"
#include "store/TemplateExtras.h"
#include "tests/support/SqliteFixture.h"
#include "tests/support/Utf8.h"

#include <gtest/gtest.h>

using lbtest::u;

// Checks that reading tolerates a file without the table, and that the first write adds the extras
// without changing Textfields.
TEST(TemplateExtras, FileWithoutTableHasNoExtrasAndWritingKeepsTheElementRows)
{
    QTemporaryDir dir;
    const QString file = lbtest::makeTemplateFile(dir.path());
    // The element rows are taken before the first write, in a fixed order so that the two lists
    // can be compared directly.
    const auto before = lbtest::querySqlite(file, QStringLiteral("SELECT * FROM Textfields ORDER BY 1"));

    EXPECT_TRUE(TemplateExtras::read(file).all().isEmpty());

    // An entry is an (element, key) pair with its value. The second one has an empty element name,
    // and its value holds quotes and SQL text that must come back as plain text.
    TemplateExtras::write(
        file,
        {{{QStringLiteral("Name"), QStringLiteral("LeerePlatzhalter")}, QStringLiteral("Platzhalter")},
         {{QString(), u("Pruefschluessel")}, u("a'b\"c; DROP TABLE Template; --")}});
    // Reading the file again shows what was stored, not what the write was given.
    const TemplateExtras extras = TemplateExtras::read(file);
    EXPECT_EQ(extras.value(QStringLiteral("Name"), QStringLiteral("LeerePlatzhalter")), QStringLiteral("Platzhalter"));
    EXPECT_EQ(extras.value(QString(), QStringLiteral("Pruefschluessel")), u("a'b\"c; DROP TABLE Template; --"));
    EXPECT_EQ(lbtest::querySqlite(file, QStringLiteral("SELECT * FROM Textfields ORDER BY 1")), before);
}

// Both keys share the element QR, so a write that matched on the element alone would change the
// wrong entry.
TEST(TemplateExtras, WritingReplacesOrRemovesOneEntryAndLeavesTheOthers)
{
    QTemporaryDir dir;
    const QString file = lbtest::makeTemplateFile(dir.path());
    const TemplateExtras::Key a {QStringLiteral("QR"), QStringLiteral("Inhalt")};
    const TemplateExtras::Key b {QStringLiteral("QR"), QStringLiteral("Groesse")};
    TemplateExtras::write(file, {{a, QStringLiteral("eins")}, {b, QStringLiteral("30")}});
    // This write names only a; b must keep its 30, which shows that a write does not replace the
    // whole table.
    TemplateExtras::write(file, {{a, QStringLiteral("zwei")}});
    EXPECT_EQ(TemplateExtras::read(file).value(a.first, a.second), QStringLiteral("zwei"));
    EXPECT_EQ(TemplateExtras::read(file).value(b.first, b.second), QStringLiteral("30"));

    // Writing a null value removes the entry.
    TemplateExtras::write(file, {{b, QString()}});
    EXPECT_FALSE(TemplateExtras::read(file).contains(b.first, b.second));
    // Counting the rows directly shows that b's row is gone and not merely stored as empty: of the
    // two entries, a's is left.
    EXPECT_EQ(lbtest::querySqlite(file, QStringLiteral("SELECT COUNT(*) FROM TemplateExtras")).at(0).at(0),
              QStringLiteral("1"));
}

// Neither reading nor writing may bring a template file into being, so the last check comes after
// both attempts.
TEST(TemplateExtras, MissingFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fehlt.abs"));
    EXPECT_THROW(TemplateExtras::read(file), EABSError);
    EXPECT_THROW(TemplateExtras::write(file, {{{QString(), QStringLiteral("x")}, QStringLiteral("1")}}), EABSError);
    EXPECT_FALSE(QFile::exists(file));
}
