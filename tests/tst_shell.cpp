// The real shell runner against the real /bin/sh: what each way of ending becomes in its result.
#include "platform/shell.h"

#include <QtTest>

namespace {
// Whether a process still runs: there, and not a zombie left for its parent to reap.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name > 0 && line.size() > name + 2 && line.at(name + 2) != 'Z';
}
} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void statusOfEachEnding_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("timedOut");
        const int plenty = platform::Shell::kDefaultTimeoutMs;
        QTest::newRow("success") << "printf done" << plenty << 0 << QByteArray("done") << false;
        QTest::newRow("exit 3") << "printf partial; exit 3" << plenty << 3 << QByteArray("partial") << false;
        // The shell itself killed by a signal: a failure, whatever it printed before.
        QTest::newRow("signal") << "printf before; kill -TERM $$; printf after" << plenty << 128
                                << QByteArray("before") << false;
        QTest::newRow("missing tool") << "parlomat-no-such-tool --version" << plenty << 127 << QByteArray()
                                      << false;
        QTest::newRow("time limit") << "printf early; exec sleep 30" << 300 << 124 << QByteArray("early") << true;
    }
    void statusOfEachEnding()
    {
        QFETCH(QString, commandLine);
        QFETCH(int, timeoutMs);
        const platform::Shell::Result result = platform::SystemShell().run(commandLine, timeoutMs);
        QTEST(result.exitStatus, "status");
        QTEST(result.output, "output");
        QTEST(result.timedOut, "timedOut");
    }

    // At the time limit the tools a command started end with the shell, wherever they run and also
    // when they ignore SIGTERM. Each command prints the ids of the tools it leaves running.
    void timeLimitEndsTheToolsItStarted_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("in the background") << "sleep 30 & printf '%s ' $!; wait";
        QTest::newRow("in a nested shell") << "sh -c 'printf \"%s \" $$; exec sleep 30'";
        QTest::newRow("two, ignoring SIGTERM") << "trap '' TERM; sleep 30 & printf '%s ' $!; sleep 30 & printf '%s ' $!; wait";
    }
    void timeLimitEndsTheToolsItStarted()
    {
        QFETCH(QString, commandLine);
        const platform::Shell::Result result = platform::SystemShell().run(commandLine, 500);
        QVERIFY(result.timedOut);
        QCOMPARE(result.exitStatus, 124);
        const QList<QByteArray> pids = result.output.simplified().split(' ');
        QVERIFY2(!result.output.isEmpty(), "the command printed no process id");
        for (const QByteArray &pid : pids)
            QTRY_VERIFY2_WITH_TIMEOUT(!running(pid.toLongLong()), pid.constData(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
