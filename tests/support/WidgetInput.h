#pragma once
// Mouse input sent straight to a widget, as a user's click would arrive there.

#include <QPointF>

class QWidget;

namespace lbtest {

// Presses the left mouse button at p (target's own coordinates) and does not release it.
void pressLeftButton(QWidget *target, const QPointF &p);

// Presses and releases the left mouse button at p (target's own coordinates).
void clickLeftButton(QWidget *target, const QPointF &p);

}   // namespace lbtest
