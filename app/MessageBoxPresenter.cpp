/*
 * Shows the user messages of lb as application-modal Qt boxes with German captions and hands the
 * user's choice back as an lb::MessageAnswer. PresentInMessageBox turns the message's icon and
 * button set into Qt terms, runs the box and maps the clicked button back to its answer. It is
 * called through lb once InstallMessageBoxPresenter has registered it.
 */
#include "app/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {

QMessageBox::Icon boxIcon(lb::MessageIcon icon)
{
    switch (icon) {
    case lb::MessageIcon::None: return QMessageBox::NoIcon;
    case lb::MessageIcon::Information: return QMessageBox::Information;
    case lb::MessageIcon::Warning: return QMessageBox::Warning;
    case lb::MessageIcon::Error: return QMessageBox::Critical;
    case lb::MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonChoice
{
    const char *text;
    QMessageBox::ButtonRole role;
    lb::MessageAnswer answer;
};

// The order carries meaning: the caller makes the first entry the default button and the last one
// the Escape answer, so a list must not be empty and should end with the least committing choice.
std::vector<ButtonChoice> buttonsFor(lb::MessageButtons buttons)
{
    using A = lb::MessageAnswer;
    switch (buttons) {
    case lb::MessageButtons::Ok: return {{"OK", QMessageBox::AcceptRole, A::Ok}};
    case lb::MessageButtons::YesNo: return {{"Ja", QMessageBox::YesRole, A::Yes}, {"Nein", QMessageBox::NoRole, A::No}};
    case lb::MessageButtons::YesNoCancel:
        return {{"Ja", QMessageBox::YesRole, A::Yes},
                {"Nein", QMessageBox::NoRole, A::No},
                {"Abbrechen", QMessageBox::RejectRole, A::Cancel}};
    case lb::MessageButtons::YesAllNoCancel:
        return {{"Ja", QMessageBox::YesRole, A::Yes},
                {"Ja, alle", QMessageBox::YesRole, A::YesToAll},
                {"Nein", QMessageBox::NoRole, A::No},
                {"Abbrechen", QMessageBox::RejectRole, A::Cancel}};
    }
    return {{"OK", QMessageBox::AcceptRole, A::Ok}};
}

}   // namespace

lb::MessageAnswer PresentInMessageBox(const lb::UserMessage &message)
{
    QMessageBox box(boxIcon(message.icon), message.title, message.text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    const std::vector<ButtonChoice> choices = buttonsFor(message.buttons);
    // Runs parallel to choices, so a shared index links button and answer: with YesNoCancel, a
    // click on "Nein" matches index 1 and gives A::No.
    std::vector<QPushButton *> pushButtons;
    pushButtons.reserve(choices.size());
    for (const ButtonChoice &choice : choices)
        pushButtons.push_back(box.addButton(QString::fromUtf8(choice.text), choice.role));
    box.setDefaultButton(pushButtons.front());
    // Escape answers like the last button: "Abbrechen", "Nein" or the single "OK".
    box.setEscapeButton(pushButtons.back());
    box.exec();
    for (size_t i = 0; i < pushButtons.size(); ++i) {
        if (box.clickedButton() == pushButtons[i])
            return choices[i].answer;
    }
    // Without a matching button the result is the same as for Escape, for example A::Cancel with
    // YesAllNoCancel.
    return choices.back().answer;
}

void InstallMessageBoxPresenter()
{
    lb::setMessagePresenter(&PresentInMessageBox);
}
