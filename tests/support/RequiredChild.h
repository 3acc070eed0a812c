#pragma once
// A window's control as a test reaches it: found by its object name and type, as a person
// finds it by its place on the window. A control that is missing fails the test.

#include <QObject>
#include <QString>

namespace lbtest {

// The child of parent with that object name that inherits type; null and a failure of the
// test when there is none.
QObject *requiredChild(const QObject &parent, const char *type, const QString &name);

template <class T> T *child(const QObject &parent, const QString &name)
{
    return static_cast<T *>(requiredChild(parent, T::staticMetaObject.className(), name));
}

}   // namespace lbtest
