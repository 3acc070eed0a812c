#pragma once
// The built-in sample job: seven messages that fill the results table with 85 rows of two
// races and start the print run, sent through the program's own intake.

#include <QStringList>

class TJobIntake;

QStringList DemoJobMessages();                // the seven messages of the sample job
void SBMyJSONDemoClick(TJobIntake &intake);   // sends them as the label click does
