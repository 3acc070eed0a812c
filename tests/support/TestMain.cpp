// Test entry of the windows' tests: a QApplication.

#include "tests/support/TestRun.h"

#include <QApplication>

int main(int argc, char **argv)
{
    return lbtest::runTests<QApplication>(argc, argv);
}
