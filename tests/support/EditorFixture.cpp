/*
 * Builds the editor a test works on over a newly written template file, replacing any earlier one.
 */
#include "tests/support/EditorFixture.h"

#include "tests/support/SqliteFixture.h"

namespace lbtest {

void EditorFixture::makeEditor(const QString &backgroundFile)
{
    file = makeTemplateFile(dir.path(), backgroundFile);
    path = file;
    // Dropped before form is replaced, because its pointers lead into the old editor.
    ui.reset();
    form = std::make_unique<TemplateEditor>(core, [this] { return path; });
    ui = std::make_unique<EditorWidgets>(*form);
}

}   // namespace lbtest
