/*
 * Fills bracketed column names in a text by repeated search and replace. Each round of
 * FillPlaceholders replaces one placeholder and then searches the whole result again from its
 * start, so placeholders inside an inserted value are filled too. No state is kept between calls.
 */
#include "certificate/Placeholders.h"

QString FirstPlaceholderName(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'));
    // Only the first "]" counts: "a] [Name]" gives the empty name, so filling stops there and
    // leaves "[Name]" standing.
    if (open < 0 || close < 0 || close < open)
        return {};
    return text.mid(open + 1, close - open - 1);
}

QString ReplacePlaceholder(const QString &name, const QString &text, const QString &value,
                           Placeholders::EmptyValues empty)
{
    const QString key = QLatin1Char('[') + name + QLatin1Char(']');
    const int at = text.indexOf(key);
    if (at < 0)
        return text;
    if (value.isEmpty() && empty == Placeholders::EmptyValues::EmptyText)
        return {};
    QString result = text;
    if (value.isEmpty()) {
        // "[Vorname] [Name]" without a first name prints "[Name]", not " [Name]".
        int from = at;
        int length = int(key.size());
        // One blank goes, never both, so the neighbours stay apart: "A [X] B" becomes "A B".
        if (at + length < result.size() && result.at(at + length) == QLatin1Char(' '))
            ++length;
        else if (at > 0 && result.at(at - 1) == QLatin1Char(' ')) {
            --from;
            ++length;
        }
        result.remove(from, length);
        return result;
    }
    result.replace(at, key.size(), value);
    return result;
}

namespace Placeholders {

QStringView TrimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

QString TrimText(const QString &text)
{
    const QStringView trimmed = TrimmedView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString FillPlaceholders(QString content, const std::function<QString(const QString &)> &valueOf, EmptyValues empty)
{
    // The first pass uses the empty name, so a text holding "[]" is emptied.
    QString name;
    // Pass 0 handles only "[]", hence <=: up to MaxReplacements named placeholders can follow.
    for (int pass = 0; pass <= MaxReplacements; ++pass) {
        // With EmptyText, a one-character name such as "[A]" therefore empties the whole text.
        const QString value = name.size() > 1 ? valueOf(name) : QString();
        content = ReplacePlaceholder(name, content, value, empty);
        name = FirstPlaceholderName(content);
        if (name.isEmpty() || content.size() > MaxFilledLength)
            break;
    }
    return content;
}

QString FillTitle(const QString &content)
{
    // Without brackets the name is empty and its key "[]" is not found, so the title comes back
    // unchanged.
    return ReplacePlaceholder(FirstPlaceholderName(content), content, QStringLiteral("Urkunde"));
}

}   // namespace Placeholders
