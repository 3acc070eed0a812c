/*
 * Builds mouse events by hand and delivers them with sendEvent, so the widget's handlers have run
 * by the time each function returns. A click and a drag both begin with the same press function
 * and add their own moves and release.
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
    // The button that caused the event is the left one, but the set still held is empty, as Qt
    // describes a release.
    QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(target, &release);
}

void dragLeftButton(QWidget *target, const QPointF &from, const QPointF &offset)
{
    pressLeftButton(target, from);
    // The mouse keeps its way on the screen while the widget under it may move along.
    const QPointF start = target->mapToGlobal(from);
    constexpr int Steps = 4;
    for (int step = 1; step <= Steps; ++step) {
        // An offset of 40 pixels gives moves to 10, 20, 30 and 40, so the last one already reaches
        // the release point.
        const QPointF global = start + offset * step / Steps;
        QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    const QPointF end = start + offset;
    QMouseEvent release(QEvent::MouseButtonRelease, target->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

}   // namespace lbtest
