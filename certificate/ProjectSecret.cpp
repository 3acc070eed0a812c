/*
 * Keeps a secret per template as hex text among the template's extras. Read decodes it, Ensure
 * creates one only when Read finds none, and Renew replaces it in any case; both creating paths go
 * through writeNew, which returns the bytes once they are written. RenewCopied walks the source
 * folder and compares each template with its copy.
 */
#include "certificate/ProjectSecret.h"

#include "store/Errors.h"
#include "store/TemplateExtras.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>

namespace ProjectSecret {

namespace {

QByteArray fromStored(const QString &text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // fromHex skips characters that are not hex digits, so the decoded size alone would let stray
    // characters pass; the text must also be exactly 64 characters long.
    return bytes.size() == Bytes && text.size() == 2 * Bytes ? bytes : QByteArray();
}

QByteArray writeNew(const QString &templatePath)
{
    // The system's source of randomness (getrandom), fit for keys.
    QByteArray secret(Bytes, Qt::Uninitialized);
    // fillRange counts 32-bit words, so the 32 bytes are filled as 8 words. Bytes has to stay a
    // multiple of 4, or the tail would remain uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), Bytes / 4);
    TemplateExtras::write(templatePath, {{{QString(), Key}, QString::fromLatin1(secret.toHex())}});
    return secret;
}

}   // namespace

QByteArray Read(const QString &templatePath)
{
    return fromStored(TemplateExtras::read(templatePath).value(QString(), Key));
}

QByteArray Ensure(const QString &templatePath)
{
    const QByteArray stored = Read(templatePath);
    return stored.isEmpty() ? writeNew(templatePath) : stored;
}

QByteArray Renew(const QString &templatePath)
{
    return writeNew(templatePath);
}

void RenewCopied(const QString &sourceFolder, const QString &copiedFolder)
{
    const QDir source(sourceFolder);
    QDirIterator files(sourceFolder, {QStringLiteral("*.abs")}, QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString original = files.next();
        const QString copy = QDir(copiedFolder).filePath(source.relativeFilePath(original));
        if (!QFileInfo(copy).isFile())
            continue;
        // Results files and templates without codes have no secret, other files no extras:
        // nothing to do for them.
        bool shared = false;
        try {
            const QByteArray secret = Read(original);
            // Two templates without a secret would compare equal, so an empty one does not count
            // as shared.
            shared = !secret.isEmpty() && Read(copy) == secret;
        } catch (const EABSError &) {}
        // Renewing stands outside the try: an unreadable file is passed over, but a failed write
        // reaches the caller and ends the walk.
        if (shared)
            Renew(copy);
    }
}

}   // namespace ProjectSecret
