/*
 * Searches all descendants of a parent by object name and takes the first of the wanted type; a
 * miss is a non-fatal failure plus null.
 */
#include "tests/support/RequiredChild.h"

#include <gtest/gtest.h>

namespace lbtest {

QObject *requiredChild(const QObject &parent, const char *type, const QString &name)
{
    const QList<QObject *> found = parent.findChildren<QObject *>(name);
    for (QObject *object : found)
        if (object->inherits(type))
            return object;
    ADD_FAILURE() << "no " << type << " named " << name.toStdString() << " in " << parent.objectName().toStdString();
    return nullptr;
}

}   // namespace lbtest
