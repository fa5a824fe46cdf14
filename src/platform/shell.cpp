#include "platform/shell.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <cstdio>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

template <>
Shell &Registry<Shell>::real()
{
    static SystemShell shell;
    return shell;
}

namespace {
// How long the command's processes get to end on SIGTERM before SIGKILL.
constexpr int kTermGraceMs = 500;
} // namespace

Shell::Result SystemShell::run(const QString &commandLine, int timeoutMs)
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own process group: at the time limit every process the command started can be ended with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted(timeoutMs)) {
        std::fprintf(stderr, "shell: /bin/sh did not start: %s\n", qPrintable(process.errorString()));
        result.exitStatus = 127;
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The whole group, only while the shell is not yet reaped: until then its id is the group's
        // and names no other. So its end is awaited without reaping it (QProcess reaps only in its
        // own waits and event handling). (0 would name this program's own group.)
        const pid_t group = static_cast<pid_t>(process.processId());
        if (group > 0) {
            ::kill(-group, SIGTERM);
            const QDeadlineTimer grace(kTermGraceMs);
            bool unreaped = true;
            for (;;) {
                siginfo_t info {};
                if (::waitid(P_PID, group, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
                    unreaped = false;
                    break;
                }
                if (info.si_pid != 0 || grace.hasExpired())
                    break;
                QThread::msleep(10);
            }
            if (unreaped)
                ::kill(-group, SIGKILL);
        }
        process.waitForFinished(1000);
        result.output = process.readAllStandardOutput();
        result.exitStatus = 124;
        result.timedOut = true;
        std::fprintf(stderr, "shell: command ran longer than %d ms and was stopped\n", timeoutMs);
        return result;
    }
    result.output = process.readAllStandardOutput();
    // A shell killed by a signal has no exit code of its own; count it as a failure like sh does.
    result.exitStatus = process.exitStatus() == QProcess::CrashExit ? 128 : process.exitCode();
    return result;
}

QString shellQuote(const QString &text)
{
    QString word;
    word.reserve(text.size() + 2);
    word += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            word += QLatin1String("'\\''");
        else
            word += c;
    }
    word += QLatin1Char('\'');
    return word;
}

} // namespace platform
