#include "ui/NewProject.h"

#include "certificate/ProjectSecret.h"
#include "store/FileCopy.h"
#include "store/UserMessages.h"
#include "ui/ConfigurationDialog.h"
#include "ui/ReplaceFileQuestion.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace {
const QString SampleFolder = QStringLiteral("Ehrenblatt");
const QString InfoTitle = QStringLiteral("Information");
}   // namespace

void NewProjectFromTemplate(ConfigurationDialog &cfg, QFileDialog &save, QFileDialog &open, const QString &programDir)
{
    lb::showInformation(InfoTitle,
                        QStringLiteral("Geben Sie ein Ziel für das neue Urkunden- Projekt an.\n"
                                       "Es werden die erforderlichen Daten aus dem Programmverzeichnis\n"
                                       "dorthin zur Weiterbearbeitung kopiert."));

    QString source = programDir;
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    source += SampleFolder;

    // The target is a folder: the project is copied into it.
    save.setWindowTitle(QStringLiteral("Pfad für Templates festlegen ..."));
    save.setAcceptMode(QFileDialog::AcceptOpen);
    save.setFileMode(QFileDialog::Directory);
    save.setOption(QFileDialog::ShowDirsOnly);
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;

    const QString target = QDir::cleanPath(QFileInfo(save.selectedFiles().first()).absoluteFilePath());
    QDir().mkpath(target);

    // Failures and cancels are told by the copy itself; the command goes on either way.
    CopyDir(source, target);

    const QString copied = QDir(target).filePath(SampleFolder);
    // The copy is a project of its own: its verification codes must not be the sample's.
    if (QFileInfo(copied).isDir())
        ProjectSecret::RenewCopied(source, copied);
    const QString project = QFileInfo(copied).isDir() ? copied : target;
    lb::showInformation(
        InfoTitle, QStringLiteral("Das Urkunden- Projekt liegt jetzt unter\n") + QDir::toNativeSeparators(project));

    cfg.ShowNonModal();
    open.setDirectory(project);
    cfg.SBOpenTemplateClick();
    if (open.result() != QDialog::Accepted)
        return;

    // The results and the web pages belong with the new project too, unless the user keeps
    // the old ones.
    if (lb::showMessage({lb::MessageIcon::Question, InfoTitle,
                         QStringLiteral("Ergebnisdatei und Web-Export-Ordner auch auf das neue Projekt setzen?"),
                         lb::MessageButtons::YesNo})
        != lb::MessageAnswer::Yes)
        return;
    cfg.EdDBNames->setText(QDir::toNativeSeparators(QDir(project).filePath(QStringLiteral("Results/Results.abs"))));
    cfg.EdWebOutDir->setText(QDir::toNativeSeparators(QDir(project).filePath(QStringLiteral("WebOut"))));
}

bool CopyDir(const QString &source, const QString &destination)
{
    return FileCopy::Copy(source, destination, FileCopy::Collision::Ask, AskReplaceFile, ShowCopyProblem);
}
