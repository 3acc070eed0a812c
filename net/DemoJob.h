#pragma once
// The built-in sample job: seven messages that fill the results table with 85 rows of two
// races and start the print run, sent through the program's own intake. The job clears the
// table, so the user is asked first whenever it holds results.

#include <QStringList>

class TJobIntake;

QStringList DemoJobMessages();   // the seven messages of the sample job
// Sends them through the intake after the user has agreed to lose the results
// in the configured results file (no question when it holds none).
void SendDemoJob(TJobIntake &intake);

// The question asked before results are replaced: rows results in resultsPath.
QString DemoReplaceQuestion(int rows, const QString &resultsPath);
