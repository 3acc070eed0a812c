#pragma once
// Mouse input sent straight to a widget, as a user's click or drag would arrive there.

#include <QPointF>
#include <Qt>

class QWidget;

namespace lbtest {

// Presses the left mouse button at p (target's own coordinates) and does not release it.
void pressLeftButton(QWidget *target, const QPointF &p, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses and releases the left mouse button at p (target's own coordinates), with the keys
// in modifiers held (Shift, Ctrl).
void clickLeftButton(QWidget *target, const QPointF &p, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Presses the left mouse button at from (target's own coordinates), moves the mouse by offset
// in a few steps and releases it there, as a user drags the widget.
void dragLeftButton(QWidget *target, const QPointF &from, const QPointF &offset);

}   // namespace lbtest
