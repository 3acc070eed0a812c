/*
 * Joins a line edit and two stacked step buttons into one number field. Button clicks and the Up
 * and Down keys both end in UpDown::Step, which takes the number from the field, adds the delta
 * and writes the clamped result back through SetPosition. Each change of the text, typed or set,
 * is passed on as Changed. Typed text is not clamped until the next step.
 */
#include "ui/MillimetreField.h"

#include "store/UserMessages.h"
#include "ui/NumericKeys.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The position starts at min, but the field keeps its text until the first SetPosition or Step.
UpDown::UpDown(QLineEdit *associate, int min, int max, QWidget *parent)
    : QWidget(parent), m_associate(associate), m_min(min), m_max(max), m_position(min)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const bool up : {true, false}) {
        auto *button = new QToolButton(this);
        button->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        // Without focus of their own the buttons leave the cursor in the edit field while they are
        // clicked.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(16, 11);
        button->setIconSize(QSize(7, 5));
        connect(button, &QToolButton::clicked, this, lb::showingErrors([this, up] { Step(up ? 1 : -1); }));
        layout->addWidget(button);
    }
}

void UpDown::SetPosition(int value)
{
    m_position = qBound(m_min, value, m_max);
    m_associate->setText(QString::number(m_position));
}

void UpDown::Step(int delta)
{
    bool ok = false;
    const int shown = m_associate->text().toInt(&ok);
    // The typed number wins over the stored one: with a maximum of 300, a typed 500 and a step up
    // give 501, which is clamped to 300. Empty or unreadable text steps from m_position instead.
    SetPosition((ok ? shown : m_position) + delta);
}

MillimetreField::MillimetreField(const QString &editName, const QString &upDownName, int min, int max, QWidget *parent)
    : QWidget(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(editName);
    m_edit->setMaxLength(3);
    m_edit->setFixedWidth(38);
    m_edit->setAlignment(Qt::AlignRight);
    m_edit->installEventFilter(this);
    m_upDown = new UpDown(m_edit, min, max, this);
    m_upDown->setObjectName(upDownName);
    connect(m_edit, &QLineEdit::textChanged, this, &MillimetreField::Changed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_upDown);
}

QString MillimetreField::Text() const
{
    return m_edit->text();
}

void MillimetreField::SetPosition(int value)
{
    m_upDown->SetPosition(value);
}

bool MillimetreField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            m_upDown->Step(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
        // Typed characters pass the numeric filter; editing and navigation keys (Delete,
        // arrows, shortcuts) are no characters and keep working.
        const QString text = key->text();
        // Backspace and Tab carry control characters as text, so isPrint already lets them
        // through; a letter is printable, fails the filter and is swallowed.
        if (!text.isEmpty() && text.at(0).isPrint() && NumericKeys::FilterNumericKey(text.at(0)).isNull())
            return true;   // the key is discarded
    }
    return QWidget::eventFilter(watched, event);
}
