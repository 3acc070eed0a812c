#pragma once
// The built-in sample job: seven messages that fill the results table with 85 rows of two
// races and start the print run, sent through the program's own intake. The job clears the
// table: whoever starts it asks the user first whenever it holds results.

#include <QStringList>

class JobIntake;

QStringList DemoJobMessages();   // the seven messages of the sample job
// The results the job would replace: the rows in the results table of resultsPath, read on a
// connection of its own; 0 for an empty table, -1 when the file or its table cannot be read.
int DemoJobResultsAtStake(const QString &resultsPath);
// Sends the seven messages through the intake.
void SendDemoJob(JobIntake &intake);
