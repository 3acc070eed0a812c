/*
 * Counts the steps of a run and writes them as progress lines, and keeps the outcome text.
 * ProgressStart has to come before the first ProgressStep, as it sets the total and restarts the
 * count.
 */
#include "app/CommandOutputHost.h"

#include <QStringList>
#include <QtGlobal>

void CommandOutputHost::ProgressStart(int maximum)
{
    m_total = maximum;
    m_done = 0;
}

void CommandOutputHost::ProgressStep()
{
    Progress(QStringLiteral("Urkunde"), ++m_done, m_total);
}

void CommandOutputHost::ShowOutcome(const QString &text, const QString &folder)
{
    Q_UNUSED(folder);
    outcome = text;
}

void CommandOutputHost::ShowGlyphWarnings(const QStringList &lines)
{
    for (const QString &line : lines)
        m_err << line << Qt::endl;
}

void CommandOutputHost::Progress(const QString &what, int done, int total)
{
    // A total of 1000 gives a stride of 10, so steps 1, 10, 20 and so on are written; below 200 it
    // is 1 and each step shows. qMax keeps the modulo from dividing by zero when the total is
    // under 100.
    const int stride = qMax(1, total / 100);
    if (done == 1 || done == total || done % stride == 0)
        m_err << QStringLiteral("%1 %2 von %3").arg(what).arg(done).arg(total) << Qt::endl;
}
