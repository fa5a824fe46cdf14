#pragma once
#include "platform/shell.h"
#include "platform/sleep.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

namespace testsupport {

// Records every command line. By default each line also runs through the real /bin/sh; a test can
// answer instead by setting respond. Started lines get their answer from the event loop, as the real
// runner gives it.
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

    void start(const QString &commandLine, QObject *context, Done done, int timeoutMs) override
    {
        commands << commandLine;
        if (!respond) {
            platform::SystemShell().start(commandLine, context, std::move(done), timeoutMs);
            return;
        }
        const Result result = respond(commandLine);
        QMetaObject::invokeMethod(context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
    }

    // Answered lines have their answer on the way already; lines run through /bin/sh are ended.
    void stop(QObject *context) override { platform::SystemShell().stop(context); }
};

// Records the waits and ends them at the event loop's next turn. Each wait is also noted in log, if
// one is set, so a test can see where it falls among the commands.
class FakeSleep : public platform::Sleep
{
public:
    QList<int> waits;
    QStringList *log = nullptr;
    void sleep(int milliseconds, QObject *context, std::function<void()> then) override
    {
        waits << milliseconds;
        if (log)
            *log << QStringLiteral("sleep %1").arg(milliseconds);
        QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
    }
};

} // namespace testsupport
