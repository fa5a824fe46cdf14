#pragma once
#include "platform/registry.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Runs one command line through /bin/sh -c and waits for it. Whatever the line holds is run as the
// shell reads it: callers quote every piece of outside text (shellQuote).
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

    static constexpr int kDefaultTimeoutMs = 30000;

    virtual ~Shell() = default;
    virtual Result run(const QString &commandLine, int timeoutMs = kDefaultTimeoutMs) = 0;
};

// The real runner: a fresh /bin/sh per call in a process group of its own, standard input closed,
// standard error passed through to the program's own. A command that outlives its time limit is ended
// with every process of its group (SIGTERM, then SIGKILL) and reported with status 124; a process that
// left the group on purpose (a new session) is not followed.
class SystemShell : public Shell
{
public:
    Result run(const QString &commandLine, int timeoutMs = kDefaultTimeoutMs) override;
};

// One shell word holding text exactly as it is: the text in single quotes, each ' written as '\''.
QString shellQuote(const QString &text);

inline Shell &shell()
{
    return get<Shell>();
}

} // namespace platform
