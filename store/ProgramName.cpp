/*
 * Holds one process-wide name, which the setter replaces and the getter copies.
 */
#include "store/ProgramName.h"

namespace lb {

namespace {
QString &programNameStorage()
{
    // Constructed on first use, so static initialisers elsewhere can already call in.
    static QString name = QStringLiteral("Lorbeerblatt");
    return name;
}
}   // namespace

QString programName()
{
    return programNameStorage();
}

void setProgramName(const QString &name)
{
    programNameStorage() = name;
}

}   // namespace lb
