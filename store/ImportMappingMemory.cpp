/*
 * Keeps one settings string per header: the field names of its columns in file order, joined by
 * "|". Remember writes it and Recall reads it back, both through keyPath and valueName, so a
 * change to either leaves earlier mappings unfound.
 */
#include "store/ImportMappingMemory.h"

#include "store/ColumnMapping.h"
#include "store/ProgramName.h"
#include "store/RegistrySettings.h"

#include <QCryptographicHash>

namespace ImportMappingMemory {

namespace {
QString keyPath()
{
    return QStringLiteral("Software\\QOM\\") + lb::programName() + QStringLiteral("\\Import");
}

// One value per header: its normalised names hashed, so any header makes a valid value name.
QString valueName(const QStringList &header)
{
    QStringList names;
    for (const QString &name : header)
        names << ColumnMapping::Normalise(name);
    // Column order counts: the same names in another order hash to another value.
    const QByteArray hash =
        QCryptographicHash::hash(names.join(QLatin1Char('\t')).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Mapping_") + QString::fromLatin1(hash);
}

// Marks a skipped column, since FromColumnName gives None for unknown names too.
const QString kNone = QStringLiteral("-");
}   // namespace

QVector<ImportField> Recall(const QStringList &header)
{
    RegistrySettings settings;
    const QString stored = settings.ReadValueDef(keyPath(), valueName(header), QString());
    if (stored.isEmpty())
        return {};
    const QStringList names = stored.split(QLatin1Char('|'));
    // Entries match columns by position: "RaceID|-|Name" fits only a header of three.
    if (names.size() != header.size())
        return {};
    QVector<ImportField> mapping;
    mapping.reserve(names.size());
    for (const QString &name : names) {
        const ImportField field = ImportFields::FromColumnName(name.trimmed());
        // One unknown name discards the whole mapping, not just its column.
        if (field == ImportField::None && name.trimmed() != kNone)
            return {};
        mapping << field;
    }
    return mapping;
}

void Remember(const QStringList &header, const QVector<ImportField> &mapping)
{
    // Recall would reject a mapping of another length anyway.
    if (header.isEmpty() || mapping.size() != header.size())
        return;
    QStringList names;
    for (const ImportField field : mapping)
        names << (field == ImportField::None ? kNone : ImportFields::ColumnName(field));
    try {
        RegistrySettings settings;
        settings.WriteValue(keyPath(), valueName(header), names.join(QLatin1Char('|')));
    } catch (const std::exception &) {}
}

}   // namespace ImportMappingMemory
