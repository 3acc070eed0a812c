#pragma once
// What a copy puts to the user: the question for a file that already exists at its
// destination (a box with "Ja", "Ja, alle", "Nein" and "Abbrechen"), and its problems.

#include "store/FileCopy.h"

FileCopy::ReplaceAnswer AskReplaceFile(const QString &target);

// Shows a problem of the copy in an error box titled "Fehler beim Kopieren".
void ShowCopyProblem(const QString &text);
