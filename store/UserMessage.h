#pragma once
// A message for the user as a value: icon, title, text and the buttons to answer it with.
// The core hands such values to whoever shows them (store/UserMessages.h for the windows'
// boxes); it never shows one itself.

#include <QString>
#include <functional>

namespace lb {

enum class MessageIcon {
    None,
    Information,
    Warning,
    Error,
    Question
};

enum class MessageButtons {
    Ok,   // a single OK button
    YesNo,
    YesNoCancel,
    YesAllNoCancel   // "Ja", "Ja, alle", "Nein", "Abbrechen" (file replace questions)
};

enum class MessageAnswer {
    Ok,
    Yes,
    YesToAll,
    No,
    Cancel
};

struct UserMessage
{
    MessageIcon icon = MessageIcon::None;
    QString title;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
};

// Where a core object's messages go; it returns once the message has been seen (a box closed).
using MessageDisplay = std::function<void(const UserMessage &)>;

// The message of the standard error display: the error's text, titled with the program name.
UserMessage standardErrorMessage(const QString &text);

}   // namespace lb
