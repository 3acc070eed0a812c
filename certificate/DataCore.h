#pragma once
// The non-visual components that the output commands, the job intake and the template
// editor share: the two database connections with their one query each, the SQL helper,
// the report objects and the identifier generator. The data module holds one instance.

#include "certificate/GenSerials.h"
#include "certificate/RvProject.h"
#include "certificate/RvRenderPDF.h"
#include "certificate/RvSystem.h"
#include "store/AbsDatabase.h"
#include "store/QOMMySQLTools.h"

class DataCore
{
public:
    DataCore();   // sets up the report project with the stored report "RpUrkundeA4"

    ABSDatabase ABSDB {QStringLiteral("Urkunden")};   // template file
    ABSQuery ABSQMain {ABSDB};
    ABSDatabase ABSDBNames {QStringLiteral("Namen")};   // results file
    ABSQuery ABSQNames {ABSDBNames};
    TQOMMySQLTools QOMSQL;

    TRvProject RvPUrkunden;
    TRvSystem RvSys;
    TRvCustomConnection RvConn;
    TRvRenderPDF RvRdoPDF;

    TGenSerials GenSerials;

    // The program folder, where the fallback background "UrkundeLeer.jpg" lies. Empty means
    // the program's data folder (store/DataFolder.h); tests point it elsewhere.
    QString ProgramDir;
    QString ProgramFolder() const;
};
