// The real shell runner against the real /bin/sh: what each way of ending becomes in its result.
#include "platform/shell.h"

#include <QtTest>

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
        // exec: the command the limit stops is the shell's own process.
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
};

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
