#include "tests/support/WidgetInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace lbtest {

void pressLeftButton(QWidget *target, const QPointF &p)
{
    QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

void clickLeftButton(QWidget *target, const QPointF &p)
{
    pressLeftButton(target, p);
    QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

}   // namespace lbtest
