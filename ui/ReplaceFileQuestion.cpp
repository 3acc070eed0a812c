/*
 * Supplies the two callbacks through which a file copy talks to the user: one turns the answer of
 * a message box into a ReplaceAnswer, the other shows an error.
 */
#include "ui/ReplaceFileQuestion.h"

#include "store/UserMessages.h"

#include <QDir>

FileCopy::ReplaceAnswer AskReplaceFile(const QString &target)
{
    using FileCopy::ReplaceAnswer;
    const lb::MessageAnswer answer =
        lb::showMessage({lb::MessageIcon::Question, QStringLiteral("Datei ersetzen"),
                         QStringLiteral("Die Datei \"%1\" ist bereits vorhanden.\nSoll sie ersetzt werden?")
                             .arg(QDir::toNativeSeparators(target)),
                         lb::MessageButtons::YesAllNoCancel});
    switch (answer) {
    case lb::MessageAnswer::Yes:
    // Ok counts as consent for this one file, just like Yes.
    case lb::MessageAnswer::Ok: return ReplaceAnswer::Replace;
    case lb::MessageAnswer::YesToAll: return ReplaceAnswer::ReplaceAll;
    case lb::MessageAnswer::No: return ReplaceAnswer::Skip;
    // Shares the return below, so an answer matching no case also cancels.
    case lb::MessageAnswer::Cancel: break;
    }
    return ReplaceAnswer::Cancel;
}

void ShowCopyProblem(const QString &text)
{
    lb::showError(FileCopy::ErrorTitle, text);
}
