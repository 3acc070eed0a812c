#include "certificate/DataCore.h"

#include "certificate/UrkundeReport.h"

#include <QCoreApplication>

TDataCore::TDataCore()
{
    RvPUrkunden.AddReport(UrkundeReport::Make());
    RvPUrkunden.Engine = &RvSys;
    RvPUrkunden.Connection = &RvConn;
}

QString TDataCore::ProgramFolder() const
{
    return ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramDir;
}
