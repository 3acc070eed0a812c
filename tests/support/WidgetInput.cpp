/*
 * Sends left-button mouse events directly to a widget. sendEvent delivers at once, so the widget's
 * handlers have run when a call returns, and a click is the press followed by its release.
 */
#include "tests/support/WidgetInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace lbtest {

void pressLeftButton(QWidget *target, const QPointF &p, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &press);
}

void clickLeftButton(QWidget *target, const QPointF &p, Qt::KeyboardModifiers modifiers)
{
    pressLeftButton(target, p, modifiers);
    // A release names the left button as its cause but reports no button as still held.
    QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

}   // namespace lbtest
