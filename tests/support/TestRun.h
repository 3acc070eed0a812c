#pragma once
// The body of the test entries: the offscreen platform, private settings and documents
// folders, so tests never touch the user's own files and can run side by side, and a message
// recorder that keeps any test from blocking on a window. Application is QGuiApplication for
// the core's tests and QApplication for the windows' tests.

#include "tests/support/MessageRecorder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lbtest {

template <class Application> int runTests(int argc, char **argv)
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

    Application app(argc, argv);
    Application::setApplicationName(QStringLiteral("Lorbeerblatt"));
    Application::setOrganizationName(QStringLiteral("QOM"));

    // Until a test installs its own recorder, every message is recorded here and answered
    // with its default button.
    MessageRecorder fallback;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}   // namespace lbtest
