/*
 * Resolves two special placeholders ahead of the result columns. Begin or Set replaces the secret,
 * the failure text and the results address together; Value and Fill only read that state, so one
 * of the two has to run first. Fill gives the placeholder filler a lookup that asks Value and
 * turns to the column when Value has no answer.
 */
#include "certificate/ExtraPlaceholders.h"

#include "certificate/Placeholders.h"
#include "certificate/ProjectSecret.h"
#include "certificate/VerificationCode.h"
#include "store/Errors.h"

void ExtraPlaceholders::Begin(const QString &templatePath, const QString &resultsUrl)
{
    // Cleared before the attempt: if Ensure throws, its assignment is skipped, and a secret left
    // from an earlier template would otherwise be used for this one's codes.
    m_secret.clear();
    m_secretError.clear();
    m_resultsUrl = ResultsFolderAddress(resultsUrl);
    try {
        m_secret = ProjectSecret::Ensure(templatePath);
    } catch (const ELorbeerblatt &e) {
        m_secretError = e.message();
    }
}

void ExtraPlaceholders::Set(const QByteArray &secret, const QString &resultsUrl)
{
    m_secret = secret;
    m_secretError.clear();
    m_resultsUrl = ResultsFolderAddress(resultsUrl);
}

std::optional<QString> ExtraPlaceholders::Value(const QString &name, const Column &column) const
{
    if (name.compare(VerificationCode::Placeholder, Qt::CaseInsensitive) == 0) {
        if (m_secret.isEmpty())
            throw EReportError(
                QStringLiteral("Der Prüfcode kann nicht berechnet werden: der Schlüssel des Projekts fehlt%1")
                    .arg(m_secretError.isEmpty() ? QStringLiteral(".")
                                                 : QStringLiteral(" (") + m_secretError + QStringLiteral(")")));
        return VerificationCode::OfRow(m_secret, column);
    }
    if (name.compare(ResultsPagePlaceholder, Qt::CaseInsensitive) == 0)
        return m_resultsUrl;
    return std::nullopt;
}

QString ExtraPlaceholders::Fill(const QString &content, const Column &column, Placeholders::EmptyValues empty) const
{
    return Placeholders::FillPlaceholders(
        content,
        [this, &column](const QString &name) {
            const std::optional<QString> extra = Value(name, column);
            // An empty results address still counts as an answer, so a column of the same name is
            // not consulted for it.
            return extra ? *extra : column(name);
        },
        empty);
}

QString ExtraPlaceholders::ResultsFolderAddress(const QString &configured)
{
    QString address = configured.trimmed();
    if (address.isEmpty())
        return address;
    const int scheme = address.indexOf(QStringLiteral("://"));
    // The search starts behind the scheme's own slashes: with "://" at 5 it starts at 8. An
    // address that ends with its host then gives -1, and a host ending in ".htm" is not cut off as
    // a page name.
    const int pathStart = address.indexOf(QLatin1Char('/'), scheme < 0 ? 0 : scheme + 3);
    if (pathStart >= 0) {
        // "…/ergebnisse/index.htm" names the page; its folder holds the check page too.
        const int lastSlash = address.lastIndexOf(QLatin1Char('/'));
        const QString last = address.mid(lastSlash + 1);
        if (last.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive)
            || last.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive))
            address.truncate(lastSlash + 1);
    }
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address;
}
