/*
 * Sends a message along one chain: the unattended note handler first, then the installed
 * presenter, then stderr with a default answer. The short forms and runShowingErrors end in
 * showMessage, so whatever the note handler does not take reaches the same presenter.
 */
#include "store/UserMessages.h"

#include "store/Errors.h"
#include "store/UnattendedNotes.h"

#include <QTextStream>
#include <exception>

namespace lb {

namespace {
MessagePresenter &presenter()
{
    static MessagePresenter instance;
    return instance;
}

// A question is answered Yes here, never YesToAll, so one answer does not cover later files.
MessageAnswer defaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
    case MessageButtons::YesAllNoCancel: return MessageAnswer::Yes;
    }
    return MessageAnswer::Ok;
}
}   // namespace

MessagePresenter setMessagePresenter(MessagePresenter p)
{
    // The old presenter is moved out before its place is overwritten, so the caller can install it
    // again afterwards.
    MessagePresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

MessageAnswer showMessage(const UserMessage &message)
{
    if (takeAsNote(message))
        return MessageAnswer::Ok;
    if (presenter())
        return presenter()(message);
    QTextStream(stderr) << message.title << ": " << message.text << "\n";
    return defaultAnswer(message.buttons);
}

void showInformation(const QString &title, const QString &text)
{
    showMessage({MessageIcon::Information, title, text, MessageButtons::Ok});
}

void showError(const QString &title, const QString &text)
{
    showMessage({MessageIcon::Error, title, text, MessageButtons::Ok});
}

void showStandardError(const QString &text)
{
    showMessage(standardErrorMessage(text));
}

bool runShowingErrors(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const ELorbeerblatt &error) {
        showStandardError(error.message());
    } catch (const std::exception &error) {
        // what() holds plain bytes, read here in the locale's encoding.
        showStandardError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showStandardError(QStringLiteral("Interner Fehler: unbekannte Ausnahme."));
    }
    return false;
}

}   // namespace lb
