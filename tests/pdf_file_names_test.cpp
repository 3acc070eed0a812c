// Claiming the file names of a web export: the first athlete keeps the plain name, later
// ones with the same name get "_2", "_3", ... in print order, however many there are.

#include "certificate/PdfFileNames.h"
#include "tests/support/Utf8.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using lbtest::u;

TEST(PdfFileNames, TwentyThousandIdenticalIdentifiersAreNumberedInOrder)
{
    PdfFileNames names;
    EXPECT_EQ(names.Claim(u("R1"), u("A1")), u("R1A1.pdf"));
    for (int n = 2; n <= 20000; ++n) {
        const QString name = names.Claim(u("R1"), u("A1"));
        ASSERT_EQ(name, QStringLiteral("R1A1_%1.pdf").arg(n));
    }
}

TEST(PdfFileNames, SuffixesStepOverNamesThatOthersAlreadyHave)
{
    // Athletes whose own identifiers look like a numbered name, and names that differ only
    // in letter case: each name is given once, in print order.
    PdfFileNames names;
    const struct
    {
        const char *race, *athlete, *expected;
    } claims[] = {
        {"R1", "A1", "R1A1.pdf"},       {"R1", "A1_3", "R1A1_3.pdf"}, {"R1", "A1", "R1A1_2.pdf"},
        {"r1", "a1", "r1a1_4.pdf"},     {"R1", "A1", "R1A1_5.pdf"},   {"R1", "A1_6", "R1A1_6.pdf"},
        {"R1", "A1", "R1A1_7.pdf"},     {"R1A", "1", "R1A1_8.pdf"},   {"R2", "A1", "R2A1.pdf"},
        {"R1", "A1_2", "R1A1_2_2.pdf"},
    };
    for (const auto &c : claims)
        EXPECT_EQ(names.Claim(u(c.race), u(c.athlete)), u(c.expected)) << c.race << c.athlete;
}

}   // namespace
