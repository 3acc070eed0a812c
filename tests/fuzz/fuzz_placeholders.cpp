// Fuzz target of the placeholder filling.
// The input is read as UTF-8 text of fields separated by U+001F: the element text, then
// pairs of column name and value (values may hold placeholders of their own).
// Properties:
// - filling stays within its limits: at most MaxReplacements values are asked for, and the
//   text grows beyond MaxFilledLength by no more than one value;
// - where no value holds a bracket and the limits are not reached, the result is the text
//   filled in one pass from left to right: each "[name]" (from the first "[" to the first "]"
//   behind it) becomes its value, and an empty value, a name of one character or a "[]"
//   anywhere empties the whole text;
// - the single replacement changes exactly the first "[name]" of a text.

#include "certificate/Placeholders.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QHash>
#include <cstdint>
#include <optional>

namespace {

// The one-pass filling, for values without brackets; nothing when a limit would be reached.
std::optional<QString> fillOnePass(const QString &text, const QHash<QString, QString> &values)
{
    if (text.contains(QLatin1String("[]")))
        return QString();
    QString out;
    qsizetype at = 0;
    int replacements = 0;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('['), at);
        const qsizetype close = text.indexOf(QLatin1Char(']'), at);
        if (open < 0 || close < open)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        const QString value = name.size() > 1 ? values.value(name) : QString();
        if (value.isEmpty())
            return QString();
        if (++replacements >= Placeholders::MaxReplacements)
            return std::nullopt;
        out += text.mid(at, open - at) + value;
        at = close + 1;
        if (out.size() + text.size() - at > Placeholders::MaxFilledLength)
            return std::nullopt;
    }
    return out + text.mid(at);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList fields =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QChar(0x1F));
    const QString text = fields.value(0);
    QHash<QString, QString> values;
    qsizetype longest = 0;
    bool bracketFree = true;
    for (qsizetype f = 1; f + 1 < fields.size(); f += 2) {
        if (values.contains(fields[f]))
            continue;
        values.insert(fields[f], fields[f + 1]);
        longest = qMax(longest, fields[f + 1].size());
        bracketFree =
            bracketFree && !fields[f + 1].contains(QLatin1Char('[')) && !fields[f + 1].contains(QLatin1Char(']'));
    }

    int asked = 0;
    const QString filled = Placeholders::FillPlaceholders(text, [&](const QString &name) {
        ++asked;
        return values.value(name);
    });
    LB_FUZZ_CHECK(asked <= Placeholders::MaxReplacements, QStringLiteral("%1 values asked for").arg(asked));
    LB_FUZZ_CHECK(filled.size() <= qMax(text.size(), qsizetype(Placeholders::MaxFilledLength) + longest),
                  QStringLiteral("%1 characters").arg(filled.size()));
    if (bracketFree) {
        if (const std::optional<QString> expected = fillOnePass(text, values))
            LB_FUZZ_CHECK(filled == *expected, filled + QStringLiteral(" / expected ") + *expected);
    }

    const QString name = FirstPlaceholderName(text);
    const QString key = QLatin1Char('[') + name + QLatin1Char(']');
    const QString value = values.value(name);
    const QString replaced = ReplacePlaceholder(name, text, value);
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        LB_FUZZ_CHECK(replaced == text, replaced);
    else if (value.isEmpty())
        LB_FUZZ_CHECK(replaced.isEmpty(), replaced);
    else
        LB_FUZZ_CHECK(replaced == text.left(at) + value + text.mid(at + key.size()), replaced);
    return 0;
}
