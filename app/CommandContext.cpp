#include "app/CommandContext.h"

#include "app/Main.h"
#include "store/Regstry.h"

namespace {
QString configured(const QString &valueName, const QString &defaultValue)
{
    TRegstry settings;
    return settings.ReadValueDef(TFormMain::IniBaseKey() + QStringLiteral("\\Files"), valueName, defaultValue);
}
}   // namespace

QString TCommandContext::ResultsPath() const
{
    if (Parser.isSet(QStringLiteral("results")))
        return Parser.value(QStringLiteral("results"));
    return ConfiguredResultsPath();
}

QString TCommandContext::ConfiguredTemplatePath()
{
    return configured(QStringLiteral("Template"), TFormMain::DefaultTemplatePath());
}

QString TCommandContext::ConfiguredResultsPath()
{
    return configured(QStringLiteral("Results"), TFormMain::DefaultResultsPath());
}

QString TCommandContext::ConfiguredWebOutDir()
{
    return configured(QStringLiteral("WebOut"), TFormMain::DefaultWebOutDir());
}
