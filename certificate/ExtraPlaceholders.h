#pragma once
// The placeholders of a certificate that are no column of the results: "[Prüfcode]", the
// athlete's verification code, and "[Ergebnisseite]", the configured address of the
// published results page (with a closing "/", so "[Ergebnisseite]pruefen.htm" names the
// check page beside it). They are looked up before the columns, without regard to case.

#include "certificate/Placeholders.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class ExtraPlaceholders
{
public:
    using Column = std::function<QString(const QString &)>;

    static inline const QString ResultsPagePlaceholder = QStringLiteral("Ergebnisseite");

    // For a run with the template: reads its secret, or makes and stores one when it has none.
    // A template that cannot be written is no error yet: the error is raised once a code is
    // needed, so a template without codes prints as before.
    void Begin(const QString &templatePath, const QString &resultsUrl);
    // Values known already (tests, the editor's preview).
    void Set(const QByteArray &secret, const QString &resultsUrl);

    // The value of an extra placeholder for the row, or nothing when name is none of them.
    // Raises EReportError when a code is needed and the template has no secret.
    std::optional<QString> Value(const QString &name, const Column &column) const;
    // The content filled as the certificates fill it, extra placeholders first.
    QString Fill(const QString &content, const Column &column,
                 Placeholders::EmptyValues empty = Placeholders::EmptyValues::EmptyText) const;

    const QByteArray &Secret() const { return m_secret; }
    const QString &ResultsUrl() const { return m_resultsUrl; }

    // The address as the placeholder gives it: trimmed; the address of a page becomes that of
    // its folder; a folder gets its closing "/". Empty stays empty.
    static QString ResultsFolderAddress(const QString &configured);

private:
    QByteArray m_secret;
    QString m_secretError;
    QString m_resultsUrl;
};
