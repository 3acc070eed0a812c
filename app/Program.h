#pragma once
// The four long-lived objects of a running program, created in this order: the main
// window, the data module, the configuration dialog and the template editor. They live
// until the program ends and are destroyed in the reverse order.

#include <memory>

class DataModule;
class ConfigurationDialog;
class TemplateEditor;
class MainWindow;

class Program
{
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    MainWindow &Window() const { return *m_window; }
    DataModule &Module() const { return *m_module; }
    ConfigurationDialog &Config() const { return *m_config; }
    TemplateEditor &Editor() const { return *m_editor; }

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<DataModule> m_module;
    std::unique_ptr<ConfigurationDialog> m_config;
    std::unique_ptr<TemplateEditor> m_editor;
};
