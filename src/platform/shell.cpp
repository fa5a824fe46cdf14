#include "platform/shell.h"

#include <QProcess>

#include <cstdio>

namespace platform {

template <>
Shell &Registry<Shell>::real()
{
    static SystemShell shell;
    return shell;
}

Shell::Result SystemShell::run(const QString &commandLine, int timeoutMs)
{
    Result result;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted(timeoutMs)) {
        std::fprintf(stderr, "shell: /bin/sh did not start: %s\n", qPrintable(process.errorString()));
        result.exitStatus = 127;
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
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
