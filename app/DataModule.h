#pragma once
// The data module: the container of the non-visual components that all windows share.
// It holds the data core (both database connections with their queries, the output
// devices, the PDF information, the identifier generator), the shared open and save
// dialogs, the output commands with their gate, the report devices and the job intake with
// its UDP endpoints.

#include "certificate/CommandGate.h"
#include "certificate/DataCore.h"
#include "certificate/OutputCommands.h"
#include "net/JobIntake.h"
#include "ui/ReportDevices.h"

#include <QFileDialog>
#include <QObject>
#include <functional>

class OutputHost;

class DataModule : public QObject, public DataCore
{
    Q_OBJECT
public:
    // host: the main window; templatePath/resultsPath read the configuration dialog's
    // fields when called. dialogParent owns the shared dialogs' windows (the main window).
    DataModule(OutputHost &host, std::function<QString()> templatePath, std::function<QString()> resultsPath,
               QWidget *dialogParent);
    ~DataModule() override;

    QFileDialog Open;   // shared file-open dialog (non-native so it behaves alike everywhere)
    QFileDialog Save;   // save dialog of the new project command

    CommandGate Gate;
    OutputCommands Outputs;
    ReportDevices ReportOutput;   // preview, printer and status window of the report system
    JobIntake Intake;

    // The intake's components under their own names.
    UdpEndpoint &UDPJson;
    UdpEndpoint &UDPJsonTx;
    QTimer &TimerRxTimeout;
    Sleeper &Delay;

    void DataModuleCreate();
    void DataModuleDestroy();
};
