#pragma once
// The question a copy puts to the user for a file that already exists at its destination:
// a box with "Ja", "Ja, alle", "Nein" and "Abbrechen".

#include "store/FileCopy.h"

FileCopy::ReplaceAnswer AskReplaceFile(const QString &target);
