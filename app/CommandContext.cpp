/*
 * Resolves the files and the address a command-line run works with: an option given on the command
 * line wins, and otherwise the value comes from the same settings group the main window reads and
 * writes, with the same defaults.
 */
#include "app/CommandContext.h"

#include "app/MainWindow.h"
#include "store/RegistrySettings.h"

namespace {
QString configured(const QString &valueName, const QString &defaultValue)
{
    RegistrySettings settings;
    return settings.ReadValueDef(MainWindow::IniBaseKey() + QStringLiteral("\\Files"), valueName, defaultValue);
}
}   // namespace

// isSet decides, not the value: --results with an empty text returns that empty text instead of
// the configured file.
QString CommandContext::ResultsPath() const
{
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
    return configured(QStringLiteral("Template"), MainWindow::DefaultTemplatePath());
}

QString CommandContext::ConfiguredResultsPath()
{
    return configured(QStringLiteral("Results"), MainWindow::DefaultResultsPath());
}

// Has no default, so it is empty until an address was stored.
QString CommandContext::ConfiguredResultsUrl()
{
    return configured(QStringLiteral("ResultsUrl"), QString());
}

QString CommandContext::ConfiguredWebOutDir()
{
    return configured(QStringLiteral("WebOut"), MainWindow::DefaultWebOutDir());
}
