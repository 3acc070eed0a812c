/*
 * Assigns an age-class code to a sex and an age by searching an ordered list of age ranges, and
 * moves that list between a built-in preset, an editable text form and the stored settings.
 * Storing goes through Text and loading through Parse, so the two must keep the same four-field
 * form. The order of the lines matters, because the first one that fits wins. The free functions
 * at the end turn raw cell texts into a sex and a birth year; ClassFor expects an age, so the
 * subtraction is left to its caller.
 */
#include "store/AgeClassTable.h"

#include "store/ProgramName.h"
#include "store/RegistrySettings.h"

#include <QRegularExpression>

namespace {

QString keyPath()
{
    return QStringLiteral("Software\\QOM\\") + lb::programName() + QStringLiteral("\\Altersklassen");
}

// Gives letters that SexFrom reads back, which keeps the output of Text parseable. Unknown gives
// an empty field, which Parse refuses.
QString sexLetter(Sex sex)
{
    switch (sex) {
    case Sex::Male: return QStringLiteral("M");
    case Sex::Female: return QStringLiteral("W");
    case Sex::Unknown: break;
    }
    return QString();
}

}   // namespace

AgeClassTable AgeClassTable::Preset()
{
    AgeClassTable table;
    const auto both = [&table](const QString &male, const QString &female, int from, int to) {
        table.m_lines.push_back({male, Sex::Male, from, to});
        table.m_lines.push_back({female, Sex::Female, from, to});
    };
    both(QStringLiteral("MU8"), QStringLiteral("WU8"), 0, 7);
    // Each pass covers two years: 10 gives MU10 for ages 8-9, and 20 gives MU20 for 18-19, closing
    // up to the adult class that starts at 20.
    for (int under = 10; under <= 20; under += 2)
        both(QStringLiteral("MU%1").arg(under), QStringLiteral("WU%1").arg(under), under - 2, under - 1);
    both(QStringLiteral("Männer"), QStringLiteral("Frauen"), 20, 29);
    for (int from = 30; from <= 85; from += 5)
        both(QStringLiteral("M%1").arg(from), QStringLiteral("W%1").arg(from), from, from + 4);
    both(QStringLiteral("M90"), QStringLiteral("W90"), 90, -1);
    return table;
}

// All or nothing: the first bad line discards the lines read before it. error may be null and is
// not cleared on success, so an empty table is the sign of failure.
AgeClassTable AgeClassTable::Parse(const QString &text, QString *error)
{
    AgeClassTable table;
    // Empty parts are kept so that i + 1 stays the line number in the text; CRLF comes first in
    // the pattern so that it counts as one break.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r")));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u';');
        AgeClassLine entry;
        // Both flags start false unless there are exactly four fields, and an empty bound leaves
        // its flag true. "M90;M;90;" passes with to = -1, while "M90;M;90" has three fields and is
        // refused.
        bool fromOk = parts.size() == 4;
        bool toOk = fromOk;
        if (fromOk) {
            entry.code = parts.at(0).trimmed();
            entry.sex = AgeClasses::SexFrom(parts.at(1));
            const QString from = parts.at(2).trimmed();
            const QString to = parts.at(3).trimmed();
            entry.from = from.isEmpty() ? 0 : from.toInt(&fromOk);
            entry.to = to.isEmpty() ? -1 : to.toInt(&toOk);
        }
        if (!fromOk || !toOk || entry.code.isEmpty() || entry.sex == Sex::Unknown || entry.from < 0
            || (entry.to >= 0 && entry.to < entry.from)) {
            if (error)
                *error = QStringLiteral("Zeile %1 der Altersklassen „%2“ hat nicht die Form Code;Geschlecht;von;bis "
                                        "(zum Beispiel „M35;M;35;39“, Geschlecht M oder W).")
                             .arg(i + 1)
                             .arg(line);
            return {};
        }
        table.m_lines.push_back(entry);
    }
    if (table.m_lines.empty() && error)
        *error = QStringLiteral("Die Tabelle der Altersklassen enthält keine Zeile.");
    return table;
}

AgeClassTable AgeClassTable::FromSettings()
{
    RegistrySettings settings;
    const int count = settings.ReadValueDef(keyPath(), QStringLiteral("Anzahl"), QStringLiteral("0")).toInt();
    if (count <= 0)
        return Preset();
    // A missing entry reads as an empty line, which Parse skips.
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << settings.ReadValueDef(keyPath(), QStringLiteral("Zeile%1").arg(i), QString());
    QString error;
    AgeClassTable table = Parse(lines.join(u'\n'), &error);
    return table.Empty() ? Preset() : table;
}

// Entries left from a longer earlier table stay stored, but FromSettings reads only up to the
// count. An empty table stores 0, which loads as the preset.
void AgeClassTable::Store() const
{
    RegistrySettings settings;
    const QStringList lines = Text().split(u'\n', Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i)
        settings.WriteValue(keyPath(), QStringLiteral("Zeile%1").arg(i + 1), lines.at(i));
    settings.WriteValue(keyPath(), QStringLiteral("Anzahl"), QString::number(lines.size()));
}

QString AgeClassTable::Text() const
{
    QStringList lines;
    for (const AgeClassLine &line : m_lines)
        lines << QStringLiteral("%1;%2;%3;%4")
                     .arg(line.code, sexLetter(line.sex), QString::number(line.from),
                          line.to < 0 ? QString() : QString::number(line.to));
    return lines.join(u'\n');
}

// Both bounds are inclusive: a male aged 39 fits 35-39, one aged 40 goes on to the next line.
QString AgeClassTable::ClassFor(Sex sex, int age) const
{
    if (sex == Sex::Unknown || age < 0)
        return QString();
    for (const AgeClassLine &line : m_lines) {
        if (line.sex == sex && age >= line.from && (line.to < 0 || age <= line.to))
            return line.code;
    }
    return QString();
}

namespace AgeClasses {

Sex SexFrom(const QString &text)
{
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("m") || value == QStringLiteral("männlich") || value == QLatin1String("male"))
        return Sex::Male;
    if (value == QLatin1String("w") || value == QLatin1String("weiblich") || value == QLatin1String("female"))
        return Sex::Female;
    return Sex::Unknown;
}

std::optional<int> BirthYearFrom(const QString &text, int eventYear)
{
    static const QRegularExpression year(QStringLiteral("^(\\d{4}|\\d{2})$"));
    static const QRegularExpression german(QStringLiteral("^\\d{1,2}\\.\\d{1,2}\\.(\\d{4}|\\d{2})$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-\\d{1,2}-\\d{1,2}(?:[T\\s].*)?$"));
    const QString value = text.trimmed();
    QString digits;
    if (const QRegularExpressionMatch m = year.match(value); m.hasMatch())
        digits = m.captured(1);
    else if (const QRegularExpressionMatch m = german.match(value); m.hasMatch())
        digits = m.captured(1);
    else if (const QRegularExpressionMatch m = iso.match(value); m.hasMatch())
        digits = m.captured(1);
    else
        return std::nullopt;
    int born = digits.toInt();
    if (digits.size() == 2) {
        // For event year 2024, "87" becomes 2087 and drops to 1987, while "24" stays 2024.
        // Four-digit years are returned as written, even after the event year.
        const int century = eventYear / 100 * 100;
        born += century;
        if (born > eventYear)
            born -= 100;
    }
    return born;
}

}   // namespace AgeClasses
