#include "certificate/ProjectSecret.h"

#include "store/TemplateExtras.h"

#include <QRandomGenerator>

namespace ProjectSecret {

namespace {

QByteArray fromStored(const QString &text)
{
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    return bytes.size() == Bytes && text.size() == 2 * Bytes ? bytes : QByteArray();
}

QByteArray writeNew(const QString &templatePath)
{
    // The system's source of randomness (getrandom), fit for keys.
    QByteArray secret(Bytes, Qt::Uninitialized);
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

}   // namespace ProjectSecret
