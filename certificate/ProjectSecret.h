#pragma once
// The project's secret for the verification codes (certificate/VerificationCode.h): 32
// random bytes kept as hex text in the template file's extras (Element empty, Key
// "Pruefschluessel"). It is made the first time a certificate run needs it and made anew
// for a project copied from a template, so two projects never share codes. It never goes
// into an output.

#include <QByteArray>
#include <QString>

namespace ProjectSecret {

inline const QString Key = QStringLiteral("Pruefschluessel");
constexpr int Bytes = 32;

// The stored secret; empty when the template has none (or holds no valid one).
QByteArray Read(const QString &templatePath);

// The stored secret, or a new one written into the template when it has none. Raises
// EABSError when the template cannot be read or written.
QByteArray Ensure(const QString &templatePath);

// Writes a new secret over any stored one and returns it. Raises EABSError.
QByteArray Renew(const QString &templatePath);

// After a project folder was copied to copiedFolder: every template file (".abs") below it
// that still holds the secret of its source below sourceFolder gets a new one, so the copy
// makes codes of its own. A file that was not copied over (kept on asking) keeps its secret.
// Raises EABSError.
void RenewCopied(const QString &sourceFolder, const QString &copiedFolder);

}   // namespace ProjectSecret
