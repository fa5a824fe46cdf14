#include "platform/shell.h"

#include "platform/endsignals.h"
#include "platform/errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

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
constexpr int kCouldNotStart = 127;
constexpr int kRanTooLong = 124;
// Steps of the wait for a command run to its end: between them the runner looks whether the program
// is to end.
constexpr int kStepMs = 50;

void startShell(QProcess &process, const QString &commandLine)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    // Its own process group: at the time limit every process the command started can be ended with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
}

void reportNotStarted(const QProcess &process)
{
    sayWithoutWaiting("shell: /bin/sh did not start: " + process.errorString().toLocal8Bit() + '\n');
}

// Ends the shell with every process of its group, while the shell runs; false when it had already
// ended, and then nothing is signalled: its end is what happened. Looked at before anything is sent:
// until the shell is reaped its id is the group's and names no other, and so its end is awaited without
// reaping it (QProcess reaps only in its own waits and event handling). (0 would name this program's
// own group.)
bool endGroup(const QProcess &process)
{
    const pid_t group = static_cast<pid_t>(process.processId());
    if (group <= 0)
        return false;
    enum class State { Runs, Ended, Reaped };
    const auto state = [group] {
        siginfo_t info {};
        if (::waitid(P_PID, group, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return State::Reaped;
        return info.si_pid != 0 ? State::Ended : State::Runs;
    };
    if (state() != State::Runs)
        return false;
    ::kill(-group, SIGTERM);
    for (const QDeadlineTimer grace(kTermGraceMs); state() == State::Runs && !grace.hasExpired();)
        QThread::msleep(10);
    // What the command started and left running goes too, as long as the id is still the group's.
    if (state() != State::Reaped)
        ::kill(-group, SIGKILL);
    return true;
}

Shell::Result timedOutResult(QProcess &process, int timeoutMs)
{
    sayWithoutWaiting("shell: command ran longer than " + QByteArray::number(timeoutMs) + " ms and was stopped\n");
    return {kRanTooLong, process.readAllStandardOutput(), true};
}

Shell::Result endedResult(QProcess &process)
{
    // A shell killed by a signal has no exit code of its own; count it as a failure like sh does.
    return {process.exitStatus() == QProcess::CrashExit ? 128 : process.exitCode(), process.readAllStandardOutput(),
            false};
}

// One started command: reports its result once, to its context, then goes. Owned by the application
// object, so a command still running when the program ends is ended with its group.
class ShellJob : public QObject
{
public:
    ShellJob(const QString &commandLine, int timeoutMs, QObject *context, Shell::Done done)
        : QObject(QCoreApplication::instance()), timeoutMs_(timeoutMs), context_(context), done_(std::move(done))
    {
        running().push_back(this);
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, [this] { stop(false); });
        connect(&process_, &QProcess::finished, this, [this] {
            if (!timedOut_)
                return report(endedResult(process_));
            if (stopped_)
                sayWithoutWaiting("shell: command stopped\n");
            report(stopped_ ? Shell::Result{kRanTooLong, process_.readAllStandardOutput(), true}
                            : timedOutResult(process_, timeoutMs_));
        });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            reportNotStarted(process_);
            report({kCouldNotStart, {}, false});
        });
        startShell(process_, commandLine);
        limit_.start(timeoutMs);
    }

    ~ShellJob() override
    {
        running().erase(std::find(running().begin(), running().end(), this));
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.disconnect(this);
        endGroup(process_);
        process_.waitForFinished(1000);
    }

    // The jobs that have not gone yet, in the order they started.
    static std::vector<ShellJob *> &running()
    {
        static std::vector<ShellJob *> jobs;
        return jobs;
    }

    bool isFor(const QObject *context) const { return !reported_ && context_ == context; }

    // Ends the command as at its time limit; asked: before it, by Shell::stop. A command that has
    // already ended is reported as it ended.
    void stop(bool asked = true)
    {
        if (reported_ || timedOut_)
            return;
        timedOut_ = true;
        stopped_ = asked;
        // The shell's end then arrives as finished.
        if (!endGroup(process_))
            timedOut_ = stopped_ = false;
    }

private:
    void report(const Shell::Result &result)
    {
        if (reported_)
            return;
        reported_ = true;
        limit_.stop();
        // Queued to the context: the receiver may run a modal loop, and it never sees a result after
        // it is gone.
        if (context_)
            QMetaObject::invokeMethod(context_.data(), [done = std::move(done_), result] { done(result); },
                                      Qt::QueuedConnection);
        deleteLater();
    }

    QProcess process_;
    QTimer limit_;
    const int timeoutMs_;
    QPointer<QObject> context_;
    Shell::Done done_;
    bool timedOut_ = false;
    bool stopped_ = false;
    bool reported_ = false;
};

} // namespace

Shell::Result SystemShell::run(const QString &commandLine, int timeoutMs)
{
    QProcess process;
    startShell(process, commandLine);
    if (!process.waitForStarted(timeoutMs)) {
        reportNotStarted(process);
        return {kCouldNotStart, {}, false};
    }
    const QDeadlineTimer deadline(timeoutMs);
    const auto step = [&deadline] {
        const qint64 left = deadline.remainingTime();
        return int(left < 0 ? kStepMs : std::min<qint64>(kStepMs, left));
    };
    while (!process.waitForFinished(step())) {
        // A program that a signal asked to end does not wait for the command.
        const bool ending = endRequested();
        if (!ending && !deadline.hasExpired())
            continue;
        const bool stopped = endGroup(process);
        process.waitForFinished(1000);
        if (!stopped)
            return endedResult(process);
        if (ending) {
            sayWithoutWaiting("shell: command stopped: the program ends\n");
            return {kRanTooLong, process.readAllStandardOutput(), true};
        }
        return timedOutResult(process, timeoutMs);
    }
    return endedResult(process);
}

void SystemShell::start(const QString &commandLine, QObject *context, Done done, int timeoutMs)
{
    new ShellJob(commandLine, timeoutMs, context, std::move(done));
}

void SystemShell::stop(QObject *context)
{
    // A copy: nothing goes while the commands are ended, but the list is no place to count on that.
    const std::vector<ShellJob *> jobs = ShellJob::running();
    for (ShellJob *job : jobs)
        if (job->isFor(context))
            job->stop();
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
