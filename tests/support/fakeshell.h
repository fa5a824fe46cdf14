#pragma once
#include "platform/shell.h"
#include "platform/sleep.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace testsupport {

// Records every command line. By default each line also runs through the real /bin/sh; a test can
// answer instead by setting respond.
class FakeShell : public platform::Shell
{
public:
    QStringList commands;
    std::function<Result(const QString &)> respond;

    Result run(const QString &commandLine, int timeoutMs) override
    {
        commands << commandLine;
        if (respond)
            return respond(commandLine);
        return platform::SystemShell().run(commandLine, timeoutMs);
    }
};

// Records the waits without waiting. Each wait is also noted in log, if one is set, so a test can see
// where it falls among the commands.
class FakeSleep : public platform::Sleep
{
public:
    QList<int> waits;
    QStringList *log = nullptr;
    void sleep(int milliseconds) override
    {
        waits << milliseconds;
        if (log)
            *log << QStringLiteral("sleep %1").arg(milliseconds);
    }
};

} // namespace testsupport
