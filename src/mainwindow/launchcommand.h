#pragma once
// The command lines that start the chosen application and switch its light-appearance override.
// Every outside value (path, language, region code) goes in as one single-quoted shell word, so the
// tool receives it unchanged and nothing of it runs.

#include <QString>

namespace launch {

// The tools the command lines call, by full path: never whatever the search path finds first. Tests
// point them at a stand-in that records its arguments.
struct Tools
{
    QString open = QStringLiteral("/usr/bin/open");
    QString defaults = QStringLiteral("/usr/bin/defaults");
};

// The tools the program uses; a test may replace them for the life of a ScopedTools.
const Tools &tools();

class ScopedTools
{
public:
    explicit ScopedTools(Tools replacement);
    ~ScopedTools();
    ScopedTools(const ScopedTools &) = delete;
    ScopedTools &operator=(const ScopedTools &) = delete;

private:
    Tools previous_;
};

// open '<path>' --args -AppleLanguages '(<language>)' -AppleLocale '<language>-<region>'; without a
// region only the languages argument, without a language the locale "en-<region>". Empty when both
// are empty: then no command line is run.
QString openCommand(const QString &appPath, const QString &language, const QString &region,
                    const Tools &tools = launch::tools());

// defaults write -app '<path>' NSRequiresAquaSystemAppearance -bool yes
QString defaultsWriteCommand(const QString &appPath, const Tools &tools = launch::tools());
// defaults delete -app '<path>' NSRequiresAquaSystemAppearance
QString defaultsDeleteCommand(const QString &appPath, const Tools &tools = launch::tools());

} // namespace launch
