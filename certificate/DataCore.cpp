/*
 * Resolves the program folder, preferring ProgramDir when it is set.
 */
#include "certificate/DataCore.h"

#include "store/DataFolder.h"

QString DataCore::ProgramFolder() const
{
    return ProgramDir.isEmpty() ? lb::dataFolder() : ProgramDir;
}
