/*
 * Collects one script entry per certificate and writes them as a single object into the template
 * page. Entry works from its arguments alone, AddEntry keeps the result, and Lines joins what has
 * been kept so far. Without template lines nothing is collected.
 */
#include "certificate/CheckPage.h"

#include "certificate/VerificationCode.h"

void CheckPage::Add(const QString &code, const QString &name, const QString &race, const QString &place,
                    const QString &time)
{
    if (HasTemplate())
        AddEntry(Entry(code, name, race, place, time));
}

QString CheckPage::Entry(const QString &code, const QString &name, const QString &race, const QString &place,
                         const QString &time)
{
    return ScriptString(VerificationCode::Digest(code)) + QLatin1Char(':') + QLatin1Char('[')
        + QStringList {ScriptString(name), ScriptString(race), ScriptString(place), ScriptString(time)}.join(
            QLatin1Char(','))
        + QLatin1Char(']');
}

void CheckPage::AddEntry(QString &&entry)
{
    if (HasTemplate())
        m_entries << std::move(entry);
}

QStringList CheckPage::Lines() const
{
    QStringList lines = m_template;
    const QString data = QLatin1Char('{') + m_entries.join(QStringLiteral(",\r\n")) + QLatin1Char('}');
    for (QString &line : lines) {
        // Only the first placeholder is filled; a page without one comes back unchanged.
        const int at = line.indexOf(DataPlaceholder);
        if (at >= 0) {
            line.replace(at, DataPlaceholder.size(), data);
            break;
        }
    }
    return lines;
}

QString CheckPage::ScriptString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '<' && u != '>' && u != '&';
        if (plain)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
    }
    out += QLatin1Char('"');
    return out;
}
