/*
 * Reduces a free category text to a short class code by trying five regular expressions from the
 * most specific to the loosest. FromCategory returns on the first hit and rebuilds the code from
 * the captured parts, so spacing, hyphens and letter case of the input vanish. Each pattern sits
 * in a function-local static, compiled on first use and shared by later calls.
 */
#include "store/AgeClassCode.h"

#include <QRegularExpression>

namespace AgeClassCode {

namespace {
using Pattern = QRegularExpression;
// Unicode properties make \w cover letters such as "ä", so the lookarounds in the patterns see
// German words whole and find no code inside them.
constexpr auto Options = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// "MU18", "M U18", "MJ U18", "WJU20", "W-U14".
const Pattern &youthWithSexFirst()
{
    static const Pattern pattern(QStringLiteral("(?<![\\w])([MW])J?\\s*-?\\s*U\\s*(\\d{1,2})(?![\\w])"), Options);
    return pattern;
}
// "U18 männlich", "U16 w", "U20-W".
const Pattern &youthWithSexAfter()
{
    static const Pattern pattern(
        QStringLiteral("(?<![\\w])U\\s*(\\d{1,2})\\s*[-/]?\\s*(männlich|weiblich|m|w)(?![\\w])"), Options);
    return pattern;
}
// "M35", "W 40", "M-50".
const Pattern &adult()
{
    static const Pattern pattern(QStringLiteral("(?<![\\w])([MW])\\s*-?\\s*(\\d{2})(?![\\w])"), Options);
    return pattern;
}
// "MHK", "WHK", "Männer", "Frauen".
const Pattern &mainClass()
{
    static const Pattern pattern(QStringLiteral("(?<![\\w])(MHK|WHK|Männer|Frauen)(?![\\w])"), Options);
    return pattern;
}
// "U10" without a sex.
const Pattern &youth()
{
    static const Pattern pattern(QStringLiteral("(?<![\\w])U\\s*(\\d{1,2})(?![\\w])"), Options);
    return pattern;
}

// The match ignores case, so "FRAUEN" becomes "Frauen" and "mhk" becomes "MHK".
QString canonicalMainClass(const QString &word)
{
    const QString lower = word.toLower();
    if (lower == QStringLiteral("männer"))
        return QStringLiteral("Männer");
    if (lower == QStringLiteral("frauen"))
        return QStringLiteral("Frauen");
    return word.toUpper();
}
}   // namespace

QString FromCategory(const QString &category)
{
    const QString text = category.trimmed();
    if (text.isEmpty())
        return text;
    // The bare youth pattern must stay last: it also matches inside "M U18" and "U18 w", and would
    // drop the sex there.
    if (const QRegularExpressionMatch m = youthWithSexFirst().match(text); m.hasMatch())
        return m.captured(1).toUpper() + QStringLiteral("U") + m.captured(2);
    // The first letter settles the sex: "U16 weiblich" gives "WU16".
    if (const QRegularExpressionMatch m = youthWithSexAfter().match(text); m.hasMatch())
        return QString(m.captured(2).at(0).toUpper() == u'W' ? u'W' : u'M') + QStringLiteral("U") + m.captured(1);
    if (const QRegularExpressionMatch m = adult().match(text); m.hasMatch())
        return m.captured(1).toUpper() + m.captured(2);
    if (const QRegularExpressionMatch m = mainClass().match(text); m.hasMatch())
        return canonicalMainClass(m.captured(1));
    if (const QRegularExpressionMatch m = youth().match(text); m.hasMatch())
        return QStringLiteral("U") + m.captured(1);
    return text;
}

}   // namespace AgeClassCode
