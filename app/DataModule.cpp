#include "app/DataModule.h"

#include "store/UserMessages.h"

TDModule::TDModule(OutputHost &host, std::function<QString()> templatePath, std::function<QString()> resultsPath,
                   QWidget *dialogParent)
    : Open(dialogParent), Save(dialogParent), OutputCommands(*this, host, CommandGate), ReportOutput(dialogParent),
      JobIntake(*this, CommandGate, std::move(templatePath), std::move(resultsPath),
                [this](OutputKind kind) { OutputCommands.RunCommand(kind); }),
      UDPJson(JobIntake.UDPJson), UDPJsonTx(JobIntake.UDPJsonTx), TimerRxTimeout(JobIntake.TimerRxTimeout),
      Sleeper(JobIntake.Sleeper)
{
    setObjectName(QStringLiteral("DModule"));

    Open.setObjectName(QStringLiteral("Open"));
    Open.setOption(QFileDialog::DontUseNativeDialog);
    Open.setAcceptMode(QFileDialog::AcceptOpen);
    Open.setFileMode(QFileDialog::ExistingFile);
    Open.setWindowTitle(QStringLiteral("Urkunden- Vorlage öffnen"));
    Open.setNameFilter(QStringLiteral("Urkunden *.abs (*.abs);;Alle Dateien (*)"));

    Save.setObjectName(QStringLiteral("Save"));
    Save.setOption(QFileDialog::DontUseNativeDialog);
    Save.setAcceptMode(QFileDialog::AcceptSave);
    Save.setFileMode(QFileDialog::AnyFile);
    Save.setWindowTitle(QStringLiteral("Pfad für Templates festlegen ..."));
    Save.setNameFilter(QStringLiteral("Urkunden *.abs (*.abs);;Alle Dateien (*)"));
    Save.selectFile(QStringLiteral("UTemplateWeb.ABS"));

    // Work that waited in the gate ran from the event loop, where only a box can say why it failed.
    connect(&CommandGate, &TCommandGate::QueuedWorkFailed, this,
            [](const QString &text) { lb::showStandardError(text); });

    JobIntake.SetDisplay([](const lb::UserMessage &message) { lb::showMessage(message); });

    RvSys.SetOutputDevices(&ReportOutput);
    DataModuleCreate();
}

TDModule::~TDModule()
{
    DataModuleDestroy();
    RvSys.SetOutputDevices(nullptr);
}

void TDModule::DataModuleCreate()
{
    // Switches on the UDP endpoints; the intake reports its own problems and a failure here
    // does not keep the program from starting.
    try {
        JobIntake.DataModuleCreate();
    } catch (const std::exception &) {}
}

void TDModule::DataModuleDestroy()
{
    try {
        JobIntake.DataModuleDestroy();
    } catch (const std::exception &) {}
}
