#include "certificate/DataCore.h"

#include "certificate/UrkundeReport.h"
#include "store/DataFolder.h"

DataCore::DataCore()
{
    RvPUrkunden.AddReport(UrkundeReport::Make());
    RvPUrkunden.Engine = &RvSys;
    RvPUrkunden.Connection = &RvConn;
}

QString DataCore::ProgramFolder() const
{
    return ProgramDir.isEmpty() ? lb::dataFolder() : ProgramDir;
}
