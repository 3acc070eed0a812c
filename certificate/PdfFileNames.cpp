#include "certificate/PdfFileNames.h"

#include <QUrl>

namespace {
const QString Extension = QStringLiteral(".pdf");
const QString TemporarySuffix = QStringLiteral(".part");

bool refused(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || c.isSurrogate() || QStringView(u"/\\<>:\"|?*").contains(c);
}
}   // namespace

QString PdfFileNames::safeStem(const QString &stem)
{
    QString safe = stem;
    for (int i = 0; i < safe.size(); ++i) {
        const QChar c = safe.at(i);
        if (c.isHighSurrogate() && i + 1 < safe.size() && safe.at(i + 1).isLowSurrogate()) {
            ++i;   // a whole character outside the basic plane is fine
            continue;
        }
        if (refused(c))
            safe[i] = QLatin1Char('_');
    }
    if (safe.count(QLatin1Char('.')) == safe.size())
        safe = QString(qMax<int>(1, safe.size()), QLatin1Char('_'));
    return safe;
}

// Shortens the stem, whole characters at a time, until stem + suffix + ".pdf" fits.
QString PdfFileNames::fitted(const QString &stem, const QString &suffix)
{
    // A UTF-16 unit is at most three bytes of UTF-8, so most names fit without measuring.
    if ((stem.size() + suffix.size() + Extension.size()) * 3 <= MaxNameBytes)
        return stem + suffix + Extension;
    QString result = stem;
    while ((result + suffix + Extension).toUtf8().size() > MaxNameBytes && !result.isEmpty()) {
        result.chop(1);
        if (!result.isEmpty() && result.back().isHighSurrogate())
            result.chop(1);
    }
    return result + suffix + Extension;
}

QString PdfFileNames::SafeName(const QString &raceId, const QString &athleteId)
{
    return fitted(safeStem(raceId + athleteId), QString());
}

QString PdfFileNames::Claim(const QString &raceId, const QString &athleteId)
{
    const QString stem = safeStem(raceId + athleteId);
    QString name = fitted(stem, QString());
    QString folded = name.toCaseFolded();
    if (m_taken.contains(folded)) {
        // The suffixes below the one found last for this stem are all taken (names are only
        // ever added), so the search goes on from there: linear however many collide.
        int &next = m_nextSuffix[stem];
        for (next = std::max(next, 2);; ++next) {
            name = fitted(stem, QLatin1Char('_') + QString::number(next));
            folded = name.toCaseFolded();
            if (!m_taken.contains(folded))
                break;
        }
        ++next;
    }
    m_taken.insert(std::move(folded));
    return name;
}

QString PdfFileNames::LinkTarget(const QString &fileName)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

QString PdfFileNames::TemporaryName(const QString &fileName)
{
    return fileName + TemporarySuffix;
}

bool PdfFileNames::IsTemporaryName(const QString &fileName)
{
    if (!fileName.endsWith(Extension + TemporarySuffix))
        return false;
    // The PDF's name must be one that Claim can hand out: a safe stem, ".pdf", short enough.
    const QString pdfName = fileName.chopped(TemporarySuffix.size());
    const QString stem = pdfName.chopped(Extension.size());
    return safeStem(stem) == stem && pdfName.toUtf8().size() <= MaxNameBytes;
}
