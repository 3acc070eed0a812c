#pragma once
// Which characters of a certificate's texts no installed font can draw. Qt falls back from
// the element's font to any font that has a character; only when none has it the page shows
// an empty box. The check asks fontconfig for the characters of all installed fonts once and
// then answers from that set; it may be called from any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace GlyphCheck {

// The characters of text that no installed font has, each once, in the order they first
// appear. Spaces, control and format characters (which draw nothing) are never listed.
QList<char32_t> Missing(const QString &text);
// Whether text is Latin-1 alone, which every installed face draws: Missing is empty then.
bool DrawnByEveryFace(const QString &text);

// "Startnr. 112: „ǅ“ kann keine Schrift darstellen"
QString Warning(const QString &athleteId, char32_t character);

// Collects the warnings of a run: each athlete and character once, in the order found.
class Collector
{
public:
    void Check(const QString &athleteId, const QString &text);
    // Adds the warnings of a collector that checked later texts.
    void Append(const Collector &later);
    const QStringList &Warnings() const { return m_warnings; }
    void Clear() { m_warnings.clear(); }

private:
    void add(const QString &warning);

    QStringList m_warnings;
};

}   // namespace GlyphCheck
