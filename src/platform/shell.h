#pragma once
#include "platform/registry.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace platform {

// Runs one command line through /bin/sh -c. Whatever the line holds is run as the shell reads it:
// callers quote every piece of outside text (shellQuote).
class Shell
{
public:
    struct Result
    {
        // The shell's exit status; above 0 when the command failed, could not start or ran too long.
        int exitStatus = 0;
        QByteArray output; // standard output
        bool timedOut = false;
    };
    using Done = std::function<void(const Result &)>;

    static constexpr int kDefaultTimeoutMs = 30000;

    virtual ~Shell() = default;
    // Waits for the command's end. Once a signal has asked the program to end (platform::endRequested)
    // the real runner stops the command as at its time limit.
    virtual Result run(const QString &commandLine, int timeoutMs = kDefaultTimeoutMs) = 0;
    // Starts the command and returns at once: the event loop goes on while it runs. done gets what
    // run() would have returned, from the event loop, unless context is destroyed first; the command
    // runs on to its end, its time limit or stop() either way.
    virtual void start(const QString &commandLine, QObject *context, Done done,
                       int timeoutMs = kDefaultTimeoutMs) = 0;
    // Ends the commands started for context now, as at their time limit: done gets that result from
    // the event loop (status 124, timedOut). A command that had already ended is reported as it ended.
    virtual void stop(QObject *context) = 0;
};

// The real runner: a fresh /bin/sh per call in a process group of its own, standard input closed,
// standard error passed through to the program's own. A command that outlives its time limit is ended
// with every process of its group (SIGTERM, then SIGKILL) and reported with status 124; a process that
// left the group on purpose (a new session) is not followed. A started command still running when the
// program ends is ended the same way.
class SystemShell : public Shell
{
public:
    Result run(const QString &commandLine, int timeoutMs = kDefaultTimeoutMs) override;
    void start(const QString &commandLine, QObject *context, Done done, int timeoutMs = kDefaultTimeoutMs) override;
    void stop(QObject *context) override;
};

// One shell word holding text exactly as it is: the text in single quotes, each ' written as '\''.
QString shellQuote(const QString &text);

inline Shell &shell()
{
    return get<Shell>();
}

} // namespace platform
