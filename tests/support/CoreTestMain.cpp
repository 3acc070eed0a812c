// Test entry of the core's tests: a QGuiApplication (no widgets) on the offscreen platform
// with private settings and documents folders, so tests never touch the user's own files and
// can run side by side.

#include "tests/support/MessageRecorder.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + QStringLiteral("/Documents")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Lorbeerblatt"));
    QGuiApplication::setOrganizationName(QStringLiteral("QOM"));

    // No test may block on a window: until a test installs its own recorder, every message
    // is recorded here and answered with its default button.
    lbtest::MessageRecorder fallback;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
