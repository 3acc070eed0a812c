/*
 * Builds the one-button error message titled with the program name, without showing it.
 */
#include "store/UserMessage.h"

#include "store/ProgramName.h"

namespace lb {

UserMessage standardErrorMessage(const QString &text)
{
    return {MessageIcon::Error, programName(), text, MessageButtons::Ok};
}

}   // namespace lb
