// The real shell runner against the real /bin/sh: what each way of ending becomes in its result.
#include "platform/endsignals.h"
#include "platform/shell.h"
#include "support/childprocess.h"
#include "support/patience.h"

#include <QtTest>

#include <csignal>
#include <optional>
#include <thread>

#include <unistd.h>

namespace {

// The command run the given way: waited for, or started with its result awaited on the event loop.
platform::Shell::Result runThe(const QString &way, const QString &commandLine, int timeoutMs)
{
    if (way == QLatin1String("run"))
        return platform::SystemShell().run(commandLine, timeoutMs);
    std::optional<platform::Shell::Result> result;
    int reports = 0;
    QObject receiver;
    platform::SystemShell().start(commandLine, &receiver, [&](const platform::Shell::Result &r) {
        result = r;
        ++reports;
    }, timeoutMs);
    if (result || !QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs + testsupport::kPatienceMs))
        return {-1, "reported too early or never", false};
    QTest::qWait(50);
    if (reports != 1)
        return {-1, "reported more than once", false};
    return *result;
}

// The command, which touches the file mark once it has done what the test looks at, run the given way
// until its time limit ends it. The limit must come after the mark: a run that ended before it (a slow
// machine may take longer than a limit to start a shell) is tried again with twice the limit. The result
// of the last run; the mark is there if the limit came after it.
platform::Shell::Result runUntilTheLimitAfter(const QString &way, const QString &commandLine, const QString &mark)
{
    platform::Shell::Result result;
    for (int limitMs = 500; limitMs <= 32000; limitMs *= 2) {
        QFile::remove(mark);
        result = runThe(way, commandLine, limitMs);
        if (QFileInfo::exists(mark))
            break;
    }
    return result;
}

const QStringList kWays{QStringLiteral("run"), QStringLiteral("start")};
} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void statusOfEachEnding_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("timedOut");
        const int plenty = platform::Shell::kDefaultTimeoutMs;
        for (const QString &way : kWays) {
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(way + QLatin1Char(' ') + QLatin1String(name))) << way; };
            row("success") << "printf done" << plenty << 0 << QByteArray("done") << false;
            row("exit 3") << "printf partial; exit 3" << plenty << 3 << QByteArray("partial") << false;
            // The shell itself killed by a signal: a failure, whatever it printed before.
            row("signal") << "printf before; kill -TERM $$; printf after" << plenty << 128 << QByteArray("before") << false;
            row("missing tool") << "parlomat-no-such-tool --version" << plenty << 127 << QByteArray() << false;
        }
    }
    void statusOfEachEnding()
    {
        QFETCH(QString, way);
        QFETCH(QString, commandLine);
        QFETCH(int, timeoutMs);
        const platform::Shell::Result result = runThe(way, commandLine, timeoutMs);
        QTEST(result.exitStatus, "status");
        QTEST(result.output, "output");
        QTEST(result.timedOut, "timedOut");
    }

    // A command still running at its time limit is ended: status 124, and what it printed before is kept.
    void timeLimitEndsTheCommand_data()
    {
        QTest::addColumn<QString>("way");
        for (const QString &way : kWays)
            QTest::newRow(qPrintable(way)) << way;
    }
    void timeLimitEndsTheCommand()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("printed"));
        // Longer than every limit tried: only the limit ends it.
        const platform::Shell::Result result = runUntilTheLimitAfter(
            way, QStringLiteral("printf early; : > ") + platform::shellQuote(mark) + QStringLiteral("; exec sleep 120"), mark);
        QVERIFY2(QFileInfo::exists(mark), "the command never printed within its longest limit");
        QCOMPARE(result.exitStatus, 124);
        QCOMPARE(result.output, QByteArray("early"));
        QVERIFY(result.timedOut);
    }

    // At the time limit the tools a command started end with the shell, wherever they run and also
    // when they ignore SIGTERM. Each command prints the ids of the tools it leaves running.
    void timeLimitEndsTheToolsItStarted_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("commandLine");
        for (const QString &way : kWays) {
            const auto row = [&](const char *name) -> QTestData & { return QTest::newRow(qPrintable(way + QLatin1Char(' ') + QLatin1String(name))) << way; };
            // %1: a command that touches the mark.
            row("in the background") << "sleep 120 & printf '%s ' $!; %1; wait";
            row("in a nested shell") << "sh -c 'printf \"%s \" $$; %1; exec sleep 120'";
            row("two, ignoring SIGTERM") << "trap '' TERM; sleep 120 & printf '%s ' $!; sleep 120 & printf '%s ' $!; %1; wait";
        }
    }
    void timeLimitEndsTheToolsItStarted()
    {
        QFETCH(QString, way);
        QFETCH(QString, commandLine);
        QTemporaryDir dir;
        // A plain name: the nested shell takes the command inside single quotes.
        const QString mark = dir.filePath(QStringLiteral("started"));
        QVERIFY(!mark.contains(QLatin1Char('\'')) && !mark.contains(QLatin1Char(' ')));
        const platform::Shell::Result result =
            runUntilTheLimitAfter(way, commandLine.arg(QStringLiteral(": > ") + mark), mark);
        QVERIFY2(QFileInfo::exists(mark), "the command never started its tools within its longest limit");
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitStatus, 124);
        const QList<QByteArray> pids = result.output.simplified().split(' ');
        QVERIFY2(!result.output.isEmpty(), "the command printed no process id");
        for (const QByteArray &pid : pids)
            QTRY_VERIFY2(!testsupport::stillRuns(pid.toLongLong()), pid.constData());
    }

    // A program that a signal has asked to end waits for no command: the command run is stopped with
    // the tools it started, as at the time limit, and what it printed so far is kept.
    void aSignalToEndStopsTheCommandRun()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("running"));
        platform::Shell::Result result;
        // The end's own time limit would end this test on a slow machine: it is not what is looked at.
        platform::setEndLimitMs(10 * 60 * 1000);
        const auto restore = qScopeGuard([] { platform::setEndLimitMs(platform::EndSignals::kEndMs); });
        {
            platform::EndSignals ending;
            // Once the command runs, the signal comes to this program as it comes to the program.
            std::thread signaller([&] {
                const QDeadlineTimer patience(4 * testsupport::kPatienceMs);
                while (!QFileInfo::exists(mark) && !patience.hasExpired())
                    QThread::msleep(50);
                ::kill(::getpid(), SIGTERM);
            });
            // Neither the command's end nor its time limit comes first: a run that is not stopped ends
            // with the command's own status.
            result = platform::SystemShell().run(QStringLiteral("sleep 120 & printf '%s ' $!; : > ")
                                                     + platform::shellQuote(mark) + QStringLiteral("; wait"),
                                                 600000);
            signaller.join();
        }
        // This test goes on after the signal's end.
        platform::forgetEnd();
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitStatus, 124);
        const qint64 pid = result.output.trimmed().toLongLong();
        QVERIFY2(pid > 0, result.output.constData());
        QTRY_VERIFY(!testsupport::stillRuns(pid));
    }

    // A started command stopped for its receiver ends at once with the tools it started, as at its time
    // limit, and the receiver hears so once; a command started for another receiver runs on.
    void aStoppedCommandEndsWithItsTools()
    {
        QTemporaryDir dir;
        const QString mark = dir.filePath(QStringLiteral("running"));
        const QString other = dir.filePath(QStringLiteral("other"));
        QObject receiver;
        QObject bystander;
        QList<platform::Shell::Result> results;
        std::optional<platform::Shell::Result> otherResult;
        // Time limits that a slow machine does not reach: only stop() ends the first.
        platform::SystemShell().start(QStringLiteral("sleep 120 & printf '%s ' $!; : > ") + platform::shellQuote(mark)
                                          + QStringLiteral("; wait"),
                                      &receiver, [&](const platform::Shell::Result &r) { results << r; }, 600000);
        platform::SystemShell().start(QStringLiteral("sleep 1; : > ") + platform::shellQuote(other), &bystander,
                                      [&](const platform::Shell::Result &r) { otherResult = r; }, 600000);
        QTRY_VERIFY(QFileInfo::exists(mark));
        platform::SystemShell().stop(&receiver);
        QTRY_COMPARE(results.size(), 1);
        QVERIFY(results.first().timedOut);
        QCOMPARE(results.first().exitStatus, 124);
        const qint64 pid = results.first().output.trimmed().toLongLong();
        QVERIFY2(pid > 0, results.first().output.constData());
        QTRY_VERIFY(!testsupport::stillRuns(pid));
        QTRY_VERIFY(otherResult.has_value());
        QCOMPARE(otherResult->exitStatus, 0);
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(results.size(), 1);
    }

    // A started command whose receiver is gone runs on to its end; nothing is reported to anyone.
    void startedCommandOutlivesItsReceiver()
    {
        QTemporaryDir dir;
        const QString shell = dir.filePath(QStringLiteral("shell"));
        const QString mark = dir.filePath(QStringLiteral("ended"));
        bool reported = false;
        auto *receiver = new QObject;
        platform::SystemShell().start(QStringLiteral("echo $$ > ") + platform::shellQuote(shell)
                                          + QStringLiteral("; sleep 0.2; : > ") + platform::shellQuote(mark),
                                      receiver, [&](const platform::Shell::Result &) { reported = true; }, 600000);
        delete receiver;
        QTRY_VERIFY(QFileInfo::exists(mark));
        QFile pidFile(shell);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        QVERIFY(pid > 0);
        // Reaped: the runner has seen the end, and any report is on its way.
        QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        QTest::qWait(0);
        QVERIFY(!reported);
    }

    // A command stopped after it had ended, before the event loop came to its end: it is reported as it
    // ended, not as stopped, and once.
    void aCommandThatHadEndedIsReportedAsItEnded()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QObject receiver;
        QList<platform::Shell::Result> results;
        platform::SystemShell().start(QStringLiteral("echo $$ > ") + platform::shellQuote(pidFile)
                                          + QStringLiteral("; printf done; exit 3"),
                                      &receiver, [&](const platform::Shell::Result &r) { results << r; });
        // Waited for without the event loop, which would come to the command's end.
        qint64 shell = 0;
        for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); QThread::msleep(10)) {
            QFile file(pidFile);
            if (!shell && file.open(QIODevice::ReadOnly))
                shell = file.readAll().trimmed().toLongLong();
            if (shell > 0 && !testsupport::stillRuns(shell))
                break;
        }
        QVERIFY(shell > 0);
        QVERIFY(!testsupport::stillRuns(shell));
        platform::SystemShell().stop(&receiver);
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
        QCOMPARE(results.first().exitStatus, 3);
        QCOMPARE(results.first().output, QByteArray("done"));
        QVERIFY(!results.first().timedOut);
        QTest::qWait(50);
        QCOMPARE(results.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
