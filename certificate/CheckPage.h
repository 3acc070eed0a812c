#pragma once
// The check page "pruefen.htm" of the web export: a copy of the web template's page of that
// name whose line with "[Pruefdaten]" (plain ASCII, so any editor keeps it) receives the certificates of the export as a script
// value, keyed by the SHA-256 of each verification code (certificate/VerificationCode.h). It
// holds only what the results page shows (name, race, place, time) and neither a code nor
// the secret; the page's own script hashes the code typed in and looks it up.

#include <QString>
#include <QStringList>

class CheckPage
{
public:
    static inline const QString FileName = QStringLiteral("pruefen.htm");
    static inline const QString DataPlaceholder = QStringLiteral("[Pruefdaten]");

    // The template page's lines; none when the web template has no check page.
    void SetTemplate(const QStringList &lines) { m_template = lines; }
    bool HasTemplate() const { return !m_template.isEmpty(); }

    void Add(const QString &code, const QString &name, const QString &race, const QString &place, const QString &time);
    // The same in two steps: the certificate's entry, which any thread may make, and adding it.
    static QString Entry(const QString &code, const QString &name, const QString &race, const QString &place,
                         const QString &time);
    void AddEntry(QString &&entry);

    // The page's lines: the data placeholder replaced by the entries as a script object,
    // written in ASCII alone, so neither the page's code page nor "</script>" in a value
    // can change what the script reads.
    QStringList Lines() const;

    // A text as a script string literal in ASCII: quotes, backslash, "<", ">", "&" and every
    // character outside printable ASCII as \uXXXX.
    static QString ScriptString(const QString &text);

private:
    QStringList m_template;
    QStringList m_entries;   // "\"<digest>\":[...]"
};
