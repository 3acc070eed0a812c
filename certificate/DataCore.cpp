#include "certificate/DataCore.h"

#include "certificate/UrkundeReport.h"

#include <QCoreApplication>

DataCore::DataCore()
{
    RvPUrkunden.AddReport(UrkundeReport::Make());
    RvPUrkunden.Engine = &RvSys;
    RvPUrkunden.Connection = &RvConn;
}

QString DataCore::ProgramFolder() const
{
    return ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
}
