#pragma once
// The built-in sample job: seven messages that fill the results table with 85 rows of two
// races and start the print run, sent through the program's own intake. The job clears the
// table: whoever starts it asks the user first whenever it holds results.

#include <QStringList>

class JobIntake;

QStringList DemoJobMessages();   // the seven messages of the sample job
// Sends the seven messages through the intake.
void SendDemoJob(JobIntake &intake);
