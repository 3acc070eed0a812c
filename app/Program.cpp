#include "app/Program.h"

#include "app/DataModule.h"
#include "app/MainWindow.h"
#include "ui/ConfigurationDialog.h"
#include "ui/TemplateEditor.h"

#include <QLineEdit>

Program::Program()
{
    m_window = std::make_unique<MainWindow>();
    MainWindow *main = m_window.get();
    m_module = std::make_unique<DataModule>(
        *main, [main] { return main->TemplatePath(); }, [main] { return main->ResultsPath(); }, main);
    // The dialog stays a window of its own; parented, it stays above the main window.
    m_config = std::make_unique<ConfigurationDialog>(m_module->Open, main);
    m_editor = std::make_unique<TemplateEditor>(*m_module, [main] { return main->TemplatePath(); });
    m_editor->ResultsPath = [main] { return main->ResultsPath(); };
    m_editor->ResultsUrl = [main] { return main->ResultsUrl(); };
    main->Attach(m_module.get(), m_config.get(), m_editor.get());
}

Program::~Program()
{
    // Windows that refer to the data module go first, the main window last.
    m_editor.reset();
    m_config.reset();
    m_module.reset();
    m_window.reset();
}
