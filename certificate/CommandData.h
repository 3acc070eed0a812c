#pragma once
// Opening the template and the results for a command, the one way the print run, the web
// export and the job intake do it, with the text that says it failed.
//
// The output commands reopen both files for every run and need at least one result row. The
// intake keeps its connections while the configured paths stay the same, adds the two
// optional columns once per results file, and takes an empty table as usable.

#include "certificate/CertificateTemplate.h"

#include <QString>

class DataCore;

class CommandData
{
public:
    static inline const QString &NotOpenedText = CertificateTemplate::NotReadableText;

    enum class Purpose {
        Output,   // a print run or web export
        Intake    // a datagram of the job intake
    };

    CommandData(DataCore &core, Purpose purpose);

    // Points ABSDB/ABSQMain at the template and ABSDBNames/ABSQNames at the results, the
    // results query standing on its first row in the purpose's order. Whether both are
    // usable: the template has its Template row, the results could be read (for output:
    // and hold a row). Engine errors count as not usable, except for the intake an error
    // while adding the two columns to a newly named results file, which passes to the caller.
    bool Open(const QString &templatePath, const QString &resultsPath);
    // Why the last Open found the files not usable, in German (empty after a good Open).
    const QString &Reason() const { return m_reason; }

private:
    bool openTemplate(const QString &path);
    bool openResults(const QString &path);
    void appendReason(const QString &reason);

    DataCore &m_core;
    Purpose m_purpose;
    QString m_columnsAddedTo;   // intake: results file whose optional columns are in place
    QString m_reason;
};
