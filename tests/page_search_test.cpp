// Finding an athlete's page in a recorded document: by start number, by name with umlauts in
// any spelling, and by part of a start number.

#include "certificate/PageSearch.h"

#include <gtest/gtest.h>

namespace {

ReportDocument document()
{
    ReportDocument d;
    const char *athletes[][3] = {
        {"4127", "Schäfer", "Jürgen"}, {"12", "Strauß", "Anna"}, {"812", "Berg", "Ole"}, {"77", "Krüger", "Lea"}};
    for (const auto &a : athletes) {
        RecordedPage page;
        page.subject = {QString::fromUtf8(a[0]), QString::fromUtf8(a[1]), QString::fromUtf8(a[2])};
        d.pages.push_back(page);
    }
    return d;
}

}   // namespace

TEST(PageSearch, FindsByNumberThenByNameThenByPartOfANumber)
{
    const ReportDocument d = document();
    const struct
    {
        const char *query;
        int after, found;
    } cases[] = {
        {"12", -1, 1},   // a whole start number before the parts of others
        {"schafer", -1, 0}, {"Schaefer, Jurgen", -1, 0},
        {"strauss", -1, 1}, {"KRUEGER", -1, 3},
        {"41", -1, 0},   // part of 4127
        {"81", -1, 2},      {"27", -1, 0},
        {"99", -1, -1},     {"berg", -1, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PageSearch::FindPage(d, QString::fromUtf8(c.query), c.after), c.found) << c.query;
}
