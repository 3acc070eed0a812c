/*
 * Builds, reads and compares recorded pages, in which texts[i] belongs to layout->items[i].
 * documentOf keeps that pairing by adding a text for each item, an empty one where nothing is
 * shown, and textOf relies on it to get from an item to its text.
 */
#include "tests/support/RecordedPages.h"

#include "certificate/ReportComponents.h"

namespace lbtest {

namespace {

bool sameItem(const RecordedItem &a, const RecordedItem &b)
{
    // Two runs load their pictures separately, so different pointers still count as the same when
    // both are set and the images are equal.
    const bool samePicture = a.picture == b.picture || (a.picture && b.picture && *a.picture == *b.picture);
    return a.kind == b.kind && a.parameter == b.parameter && a.left == b.left && a.top == b.top && a.width == b.width
        && a.height == b.height && a.fontName == b.fontName && a.fontSize == b.fontSize && a.fontColor == b.fontColor
        && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.justify == b.justify
        && samePicture;
}

}   // namespace

bool samePage(const RecordedPage &a, const RecordedPage &b)
{
    // The item counts must be found equal here, because the loop below uses a's index on b's
    // items.
    if (a.texts != b.texts || a.layout->paperWidth != b.layout->paperWidth
        || a.layout->paperHeight != b.layout->paperHeight || a.layout->items.size() != b.layout->items.size())
        return false;
    for (size_t i = 0; i < a.layout->items.size(); ++i)
        if (!sameItem(a.layout->items[i], b.layout->items[i]))
            return false;
    return true;
}

ReportDocument documentOf(const RavePage &page, const QString &parameter, const QStringList &values,
                          const std::vector<PageSubject> &subjects)
{
    // All pages of the document share this one layout; they differ in their texts and subjects.
    const auto layout = std::make_shared<const RecordedLayout>(page.Layout());
    ReportDocument document;
    for (int p = 0; p < values.size(); ++p) {
        RecordedPage recorded;
        recorded.layout = layout;
        for (const RecordedItem &item : layout->items)
            recorded.texts << (item.parameter == parameter ? values[p] : QString());
        // With fewer subjects than values, the remaining pages keep a default subject.
        if (size_t(p) < subjects.size())
            recorded.subject = subjects[size_t(p)];
        document.pages.push_back(std::move(recorded));
    }
    return document;
}

QString textOf(const RecordedPage &page, const QString &parameter)
{
    for (size_t i = 0; i < page.layout->items.size(); ++i)
        if (page.layout->items[i].parameter == parameter)
            return page.texts.at(int(i));
    return QStringLiteral("<no item>");
}

}   // namespace lbtest
