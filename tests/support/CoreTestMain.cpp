// Test entry of the core's tests: a QGuiApplication, no widgets.

#include "tests/support/TestRun.h"

#include <QGuiApplication>

int main(int argc, char **argv)
{
    return lbtest::runTests<QGuiApplication>(argc, argv);
}
