#pragma once
// The four long-lived objects of a running program, created in this order: the main
// window, the data module, the configuration dialog and the template editor. They live
// until the program ends and are destroyed in the reverse order.

#include <memory>

class TDModule;
class TFormCfg;
class TFormCfgUrkunde;
class TFormMain;

class Program
{
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    TFormMain &FormMain() const { return *m_formMain; }
    TDModule &DModule() const { return *m_dModule; }
    TFormCfg &FormCfg() const { return *m_formCfg; }
    TFormCfgUrkunde &FormCfgUrkunde() const { return *m_formCfgUrkunde; }

private:
    std::unique_ptr<TFormMain> m_formMain;
    std::unique_ptr<TDModule> m_dModule;
    std::unique_ptr<TFormCfg> m_formCfg;
    std::unique_ptr<TFormCfgUrkunde> m_formCfgUrkunde;
};
