/*
 * Builds the open and defaults command lines from the current Tools, which a ScopedTools swaps for
 * its lifetime; each outside value passes through platform::shellQuote.
 */
#include "mainwindow/launchcommand.h"

#include "platform/shell.h"

namespace launch {
namespace {
Tools &current()
{
    static Tools tools;
    return tools;
}
} // namespace

const Tools &tools()
{
    return current();
}

// The old tools are copied before the replacement goes in, and the destructor writes that copy
// back, so nested guards unwind in reverse order.
ScopedTools::ScopedTools(Tools replacement) : previous_(current())
{
    current() = std::move(replacement);
}

ScopedTools::~ScopedTools()
{
    current() = previous_;
}

QString openCommand(const QString &appPath, const QString &language, const QString &region, const Tools &tools)
{
    using platform::shellQuote;
    if (language.isEmpty() && region.isEmpty())
        return {};
    QString line = tools.open + QLatin1Char(' ') + shellQuote(appPath) + QStringLiteral(" --args");
    if (!language.isEmpty())
        line += QStringLiteral(" -AppleLanguages ") + shellQuote(QLatin1Char('(') + language + QLatin1Char(')'));
    if (!region.isEmpty()) {
        // With an empty language and region "CH", this gives -AppleLocale 'en-CH' and no
        // -AppleLanguages argument.
        const QString localeLanguage = language.isEmpty() ? QStringLiteral("en") : language;
        line += QStringLiteral(" -AppleLocale ") + shellQuote(localeLanguage + QLatin1Char('-') + region);
    }
    return line;
}

QString defaultsWriteCommand(const QString &appPath, const Tools &tools)
{
    return tools.defaults + QStringLiteral(" write -app ") + platform::shellQuote(appPath)
        + QStringLiteral(" NSRequiresAquaSystemAppearance -bool yes");
}

QString defaultsDeleteCommand(const QString &appPath, const Tools &tools)
{
    return tools.defaults + QStringLiteral(" delete -app ") + platform::shellQuote(appPath)
        + QStringLiteral(" NSRequiresAquaSystemAppearance");
}

} // namespace launch
