#include "store/SearchFold.h"

namespace lb {

QString searchFold(const QString &text)
{
    // Decomposed, an umlaut is its vowel and a combining diaeresis, which drops out below.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF)) {   // ß (case folding keeps it in some Qt versions)
            folded += QStringLiteral("ss");
            continue;
        }
        // "ae", "oe" and "ue" are the spelt-out umlauts: the "e" goes like the diaeresis.
        if (c == QLatin1Char('e') && !folded.isEmpty()) {
            const QChar before = folded.back();
            if (before == QLatin1Char('a') || before == QLatin1Char('o') || before == QLatin1Char('u'))
                continue;
        }
        folded += c;
    }
    return folded;
}

}   // namespace lb
