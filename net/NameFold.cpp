#include "net/NameFold.h"

namespace NameFold {

QString Fold(const QString &name)
{
    // Decomposed, an umlaut is its vowel and a combining mark.
    QString decomposed = name.normalized(QString::NormalizationForm_KD).toCaseFolded();
    decomposed.replace(QChar(0x00DF), QStringLiteral("ss")).replace(QChar(0x1E9E), QStringLiteral("ss"));
    QString letters;
    letters.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isLetterOrNumber())
            letters.append(c);
    }
    // "ae", "oe", "ue" are the umlauts written without them.
    letters.replace(QStringLiteral("ae"), QStringLiteral("a"));
    letters.replace(QStringLiteral("oe"), QStringLiteral("o"));
    letters.replace(QStringLiteral("ue"), QStringLiteral("u"));
    return letters;
}

bool SurnameMatches(const QString &typed, const QString &surname)
{
    const QString t = Fold(typed), s = Fold(surname);
    if (t.isEmpty() || s.isEmpty())
        return false;
    return t.size() >= 3 ? s.startsWith(t) : t == s;
}

}   // namespace NameFold
