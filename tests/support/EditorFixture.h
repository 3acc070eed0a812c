#pragma once
// The template editor and what it works with, on a template file of its own in a temporary
// folder; message boxes are recorded and answered.

#include "certificate/DataCore.h"
#include "tests/support/EditorWidgets.h"
#include "tests/support/MessageRecorder.h"
#include "ui/TemplateEditor.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace lbtest {

class EditorFixture : public ::testing::Test
{
protected:
    // Writes the template file (catalogue defaults, this background picture) and builds the
    // editor on it; the editor reads the file named by path.
    void makeEditor(const QString &backgroundFile = QStringLiteral("UrkundeGruen.jpg"));

    QTemporaryDir dir;
    QString file;
    QString path;
    DataCore core;
    MessageRecorder messages;
    std::unique_ptr<TemplateEditor> form;
    std::unique_ptr<EditorWidgets> ui;   // the controls of form
};

}   // namespace lbtest
