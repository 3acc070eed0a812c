#include "app/Program.h"

#include "app/DataModule.h"
#include "app/Main.h"
#include "ui/CfgUrkunde.h"
#include "ui/Config.h"

#include <QLineEdit>

Program::Program()
{
    m_formMain = std::make_unique<TFormMain>();
    TFormMain *main = m_formMain.get();
    m_dModule = std::make_unique<TDModule>(
        *main, [main] { return main->TemplatePath(); }, [main] { return main->ResultsPath(); }, main);
    // The dialog stays a window of its own; parented, it stays above the main window.
    m_formCfg = std::make_unique<TFormCfg>(m_dModule->Open, main);
    m_formCfgUrkunde = std::make_unique<TFormCfgUrkunde>(*m_dModule, [main] { return main->TemplatePath(); });
    m_formCfgUrkunde->ResultsPath = [main] { return main->ResultsPath(); };
    m_formCfgUrkunde->ResultsUrl = [main] { return main->ResultsUrl(); };
    main->Attach(m_dModule.get(), m_formCfg.get(), m_formCfgUrkunde.get());
}

Program::~Program()
{
    // Windows that refer to the data module go first, the main window last.
    m_formCfgUrkunde.reset();
    m_formCfg.reset();
    m_dModule.reset();
    m_formMain.reset();
}
