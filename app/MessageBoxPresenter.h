#pragma once
// Shows the program's messages (store/UserMessages.h) as real message boxes.

#include "store/UserMessages.h"

// The presenter installed at start: a QMessageBox with the message's icon, title, text and
// German buttons, parented to the active window and modal for the whole program.
lb::MessageAnswer PresentInMessageBox(const lb::UserMessage &message);

void InstallMessageBoxPresenter();
