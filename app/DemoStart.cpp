/*
 * Turns a left click on a label, or a direct call of Start, into a run of the sample job. The
 * event filter calls Start, which fetches the intake and passes it to StartDemoJob; that counts
 * the rows in the results file, asks if there are some, and then sends the job.
 */
#include "app/DemoStart.h"

#include "net/DemoJob.h"
#include "net/JobIntake.h"
#include "store/ResultsTable.h"
#include "store/UserMessages.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

DemoStart::DemoStart(QLabel *link, std::function<JobIntake *()> intake, QObject *parent)
    : QObject(parent), m_link(link), m_intake(std::move(intake))
{
    m_link->installEventFilter(this);
}

void DemoStart::Start()
{
    // Asked for at each start, because the intake may appear later than this object; while it is
    // null a click does nothing.
    if (JobIntake *intake = m_intake())
        StartDemoJob(*intake);
}

bool DemoStart::eventFilter(QObject *watched, QEvent *event)
{
    // A click: the button let go over the label.
    if (watched == m_link && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A pressed label also gets the release when the pointer has moved off it, so the position
        // is checked: letting go outside cancels the click.
        if (mouse->button() == Qt::LeftButton && m_link->rect().contains(mouse->position().toPoint()))
            lb::runShowingErrors([this] { Start(); });
    }
    return QObject::eventFilter(watched, event);
}

void StartDemoJob(JobIntake &intake)
{
    // Results an organiser has entered are only replaced when the user says so.
    const QString resultsPath = intake.ResultsPath();
    const int rows = ResultsTable::Count(resultsPath);   // the rows the job would replace
    if (rows > 0
        && lb::showMessage({lb::MessageIcon::Question, lb::programName(), DemoReplaceQuestion(rows, resultsPath),
                            lb::MessageButtons::YesNo})
            != lb::MessageAnswer::Yes)
        return;
    SendDemoJob(intake);
}

QString DemoReplaceQuestion(int rows, const QString &resultsPath)
{
    const QString file = QDir::toNativeSeparators(resultsPath);
    if (rows == 1)
        return QStringLiteral("Die Demo ersetzt das Ergebnis in %1 durch Beispieldaten. Fortfahren?").arg(file);
    return QStringLiteral("Die Demo ersetzt alle %1 Ergebnisse in %2 durch Beispieldaten. Fortfahren?")
        .arg(rows)
        .arg(file);
}
