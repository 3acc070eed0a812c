/*
 * Trims a text by moving one index in from each end until both meet a character to keep.
 */
#include "ui/EditorText.h"

namespace {
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
}   // namespace

namespace EditorText {

QString TrimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    // A text of blanks alone has begin equal to end here, giving an empty string.
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

}   // namespace EditorText
