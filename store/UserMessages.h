#pragma once
// The one seam through which every message box of the program passes.
//
// The windows install a presenter that shows a real QMessageBox; tests install a
// recorder (tests/support/MessageRecorder.h) that notes what a user would have seen and
// answers at once. Without a presenter, messages go to stderr and are answered with
// the default button, so the core never blocks.

#include "store/ProgramName.h"
#include "store/UserMessage.h"

#include <QString>
#include <functional>

namespace lb {

using MessagePresenter = std::function<MessageAnswer(const UserMessage &)>;

// Installs the presenter; returns the one that was installed before.
MessagePresenter setMessagePresenter(MessagePresenter presenter);

// Shows a message and returns the user's answer.
MessageAnswer showMessage(const UserMessage &message);

// Short forms for the common boxes with a single OK button.
void showInformation(const QString &title, const QString &text);
void showError(const QString &title, const QString &text);

// The application's standard error display: a message box with the error's text,
// titled with the program name.
void showStandardError(const QString &text);

// Runs the handler of one event (a click, a timer, a datagram) and shows an error that
// leaves it with the standard error display, so that no exception unwinds through Qt's
// event dispatch, which does not support it. Returns whether the handler ended normally.
bool runShowingErrors(const std::function<void()> &handler);

// A handler for connect() that runs f (which takes no arguments) through runShowingErrors.
template <typename F> auto showingErrors(F f)
{
    return [f = std::move(f)]() { runShowingErrors(f); };
}

}   // namespace lb
