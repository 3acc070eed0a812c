#pragma once
// The built-in sample job started from the main window, by a click on its label "Zum
// Einrichten der Urkundenvorlage:" or by the hidden demo button. The job clears the results
// table, so the user is asked first whenever it holds results.

#include <QObject>
#include <QString>
#include <functional>

class QLabel;
class JobIntake;

class DemoStart : public QObject
{
    Q_OBJECT
public:
    // link: the label whose click starts the job; intake: the program's job intake, null
    // while there is none yet.
    DemoStart(QLabel *link, std::function<JobIntake *()> intake, QObject *parent);

    void Start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_link;
    std::function<JobIntake *()> m_intake;
};

// Sends the sample job through intake after the user has agreed to lose the results in the
// configured results file (no question when it holds none).
void StartDemoJob(JobIntake &intake);

// The question asked before results are replaced: rows results in resultsPath.
QString DemoReplaceQuestion(int rows, const QString &resultsPath);
