/*
 * Keeps a small non-modal window in step with a run: a text shows it, an empty text hides it, and
 * the button, Esc or a close request set a flag that stays until ResetCancel.
 */
#include "ui/ReportStatusWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReportStatusWindow::ReportStatusWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_label(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("Abbrechen"), this))
{
    setModal(false);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(260);
    m_cancel->setObjectName(QStringLiteral("BBAbbrechen"));
    // Without auto-default, Enter in this dialog does not press the button and ask for a stop by
    // accident.
    m_cancel->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_label);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, &ReportStatusWindow::requestCancel);
}

void ReportStatusWindow::SetStatus(const QString &caption, const QString &text)
{
    if (text.isEmpty()) {
        hide();
        return;
    }
    setWindowTitle(caption);
    m_label->setText(text);
    if (!isVisible())
        show();
}

QString ReportStatusWindow::StatusText() const
{
    // The label keeps its last text after hide(), so visibility decides whether that text still
    // counts.
    return isVisible() ? m_label->text() : QString();
}

void ReportStatusWindow::ResetCancel()
{
    m_cancelRequested = false;
    m_cancel->setEnabled(true);
}

void ReportStatusWindow::reject()
{
    requestCancel();
}

void ReportStatusWindow::requestCancel()
{
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
}
