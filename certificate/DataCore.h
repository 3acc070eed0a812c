#pragma once
// The non-visual components that the output commands, the job intake and the template
// editor share: the two database connections with their one query each, the output
// devices, the PDF information and the identifier generator. The data module holds one
// instance.

#include "certificate/PdfRenderer.h"
#include "certificate/ReportSystem.h"
#include "certificate/SerialMaker.h"
#include "store/AbsDatabase.h"
#include "store/SqlRunner.h"

class DataCore
{
public:
    ABSDatabase ABSDB {QStringLiteral("Urkunden")};   // template file
    ABSQuery ABSQMain {ABSDB};
    ABSDatabase ABSDBNames {QStringLiteral("Namen")};   // results file
    ABSQuery ABSQNames {ABSDBNames};

    ReportSystem Reports;   // where pages are shown and printed
    PdfRenderer PdfInfo;    // the PDF information of the certificates

    SerialMaker Serials;

    // The program folder, where the fallback background "UrkundeLeer.jpg" lies. Empty means
    // the program's data folder (store/DataFolder.h); tests point it elsewhere.
    QString ProgramDir;
    QString ProgramFolder() const;
};
