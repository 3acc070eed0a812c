#include "app/DataModule.h"

#include "store/UserMessages.h"

DataModule::DataModule(OutputHost &host, std::function<QString()> templatePath, std::function<QString()> resultsPath,
                       QWidget *dialogParent)
    : Open(dialogParent), Save(dialogParent), Outputs(*this, host, Gate), ReportOutput(dialogParent),
      Intake(*this, Gate, std::move(templatePath), std::move(resultsPath),
             [this](OutputKind kind) { Outputs.RunCommand(kind); }),
      UDPJson(Intake.UDPJson), UDPJsonTx(Intake.UDPJsonTx), TimerRxTimeout(Intake.TimerRxTimeout), Delay(Intake.Delay)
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
    connect(&Gate, &CommandGate::QueuedWorkFailed, this, [](const QString &text) { lb::showStandardError(text); });

    Intake.SetDisplay([](const lb::UserMessage &message) { lb::showMessage(message); });

    Reports.SetOutputDevices(&ReportOutput);
    DataModuleCreate();
}

DataModule::~DataModule()
{
    DataModuleDestroy();
    Reports.SetOutputDevices(nullptr);
}

void DataModule::DataModuleCreate()
{
    // Switches on the UDP endpoints; the intake reports its own problems and a failure here
    // does not keep the program from starting.
    try {
        Intake.DataModuleCreate();
    } catch (const std::exception &) {}
}

void DataModule::DataModuleDestroy()
{
    try {
        Intake.DataModuleDestroy();
    } catch (const std::exception &) {}
}
