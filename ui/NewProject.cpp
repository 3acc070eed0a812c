#include "ui/NewProject.h"

#include "certificate/ProjectSecret.h"
#include "store/FileCopy.h"
#include "store/UserMessages.h"
#include "ui/Config.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {
const QString SampleFolder = QStringLiteral("Ehrenblatt");
const QString InfoTitle = QStringLiteral("Information");
}   // namespace

void NewProjectFromTemplate(TFormCfg &cfg, QFileDialog &save, QFileDialog &open, const QString &programDir)
{
    lb::showInformation(InfoTitle,
                        QStringLiteral("Geben Sie ein Ziel für das neue Urkunden- Projekt an.\n"
                                       "Es werden die erforderlichen Daten aus dem Programmverzeichnis\n"
                                       "dorthin zur Weiterbearbeitung kopiert."));

    QString source = programDir;
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    source += SampleFolder;

    // The file name only points at the folder; no file of that name is written.
    save.setWindowTitle(QStringLiteral("Pfad für Templates festlegen ..."));
    save.setNameFilters({QStringLiteral("Urkunden *.abs (*.abs)"), QStringLiteral("Alle Dateien (*)")});
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setFileMode(QFileDialog::AnyFile);
    save.setOption(QFileDialog::DontConfirmOverwrite);
    save.selectFile(QStringLiteral("UTemplateWeb.ABS"));
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;

    const QString target = QFileInfo(save.selectedFiles().first()).absolutePath();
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
}

bool CopyDir(const QString &source, const QString &destination)
{
    return FileCopy::Copy(source, destination, FileCopy::Collision::Ask);
}
