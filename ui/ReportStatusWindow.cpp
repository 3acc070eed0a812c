#include "ui/ReportStatusWindow.h"

#include <QLabel>
#include <QVBoxLayout>

ReportStatusWindow::ReportStatusWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_label(new QLabel(this))
{
    setModal(false);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setMinimumWidth(260);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(m_label);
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
    return isVisible() ? m_label->text() : QString();
}
