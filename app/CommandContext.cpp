/*
 * Finds the files and folders a command works with, in the order option, stored setting, default
 * of TFormMain. The instance methods ask the parser and fall back to the static ones, which read
 * only the settings and so can be used without a context.
 */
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

QString CommandContext::ResultsPath() const
{
    // isSet decides, not the value: "--results=" yields an empty path and does not fall back to
    // the setting. The template and the export folder follow the same rule.
    if (Parser.isSet(QStringLiteral("results")))
        return Parser.value(QStringLiteral("results"));
    return ConfiguredResultsPath();
}

QString CommandContext::TemplatePath() const
{
    if (Parser.isSet(QStringLiteral("template")))
        return Parser.value(QStringLiteral("template"));
    return ConfiguredTemplatePath();
}

QString CommandContext::WebOutDir() const
{
    if (Parser.isSet(QStringLiteral("out")))
        return Parser.value(QStringLiteral("out"));
    return ConfiguredWebOutDir();
}

QString CommandContext::ConfiguredTemplatePath()
{
    return configured(QStringLiteral("Template"), TFormMain::DefaultTemplatePath());
}

QString CommandContext::ConfiguredResultsPath()
{
    return configured(QStringLiteral("Results"), TFormMain::DefaultResultsPath());
}

QString CommandContext::ConfiguredResultsUrl()
{
    // The one setting without a built-in default; when nothing is stored the result is empty.
    return configured(QStringLiteral("ResultsUrl"), QString());
}

QString CommandContext::ConfiguredWebOutDir()
{
    return configured(QStringLiteral("WebOut"), TFormMain::DefaultWebOutDir());
}
