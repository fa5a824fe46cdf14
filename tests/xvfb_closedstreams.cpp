// The real program started with a standard stream closed (`2>&-`, `1>&-`, `0<&-`, as some launchers and
// service managers leave them), on a real X server. The closed descriptor would go to the next file the
// program opens, the X connection among them: a message on standard error (root with another user's home
// says one at start) would then break the connection. The program shows its window, keeps the descriptor
// on /dev/null for itself and what it starts, and ends as the signal asks.
#include "support/childprocess.h"
#include "support/ordinaryuser.h"
#include "support/testhome.h"
#include "support/xwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

class TestClosedStreams : public QObject
{
    Q_OBJECT

private slots:
    void aClosedStreamBecomesNull_data()
    {
        QTest::addColumn<int>("closed");
        QTest::newRow("standard input") << 0;
        QTest::newRow("standard output") << 1;
        QTest::newRow("standard error") << 2;
    }

    void aClosedStreamBecomesNull()
    {
        QFETCH(int, closed);
        const QString program = testsupport::buildDir() + QStringLiteral("/ubrel-parlomat");
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QTemporaryDir home(QDir::tempPath() + QStringLiteral("/parlomat-closed-XXXXXX"));
        QVERIFY(home.isValid());
        // As root, another user's home: the program says so on standard error as it starts.
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY(testsupport::handOverToOrdinaryUser(home.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(QLatin1String(variable));
        QProcess running;
        running.setProcessEnvironment(environment);
        running.setProcessChannelMode(QProcess::ForwardedChannels);
        testsupport::endWithThisTest(running);
        running.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("exec \"$0\" %1>&-").arg(closed), program});
        QVERIFY(running.waitForStarted(20000));
        const qint64 pid = running.processId();
        const auto cleanUp = qScopeGuard([&running] {
            running.kill();
            running.waitForFinished();
        });
        // Its window shows: the X connection holds (a message into it ends the program at once).
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::showsWindow(pid) || running.state() == QProcess::NotRunning, 60000);
        QVERIFY2(running.state() == QProcess::Running,
                 qPrintable(QStringLiteral("ended with status %1").arg(running.exitCode())));
        // The descriptor is /dev/null, and stays so in what the program starts.
        const QString descriptor = QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(closed);
        QCOMPARE(QFile::symLinkTarget(descriptor), QStringLiteral("/dev/null"));
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(closed));
        QVERIFY(info.open(QIODevice::ReadOnly));
        bool flagsRead = false;
        for (const QByteArray &line : info.readAll().split('\n'))
            if (line.startsWith("flags:")) {
                const uint flags = line.mid(6).trimmed().toUInt(&flagsRead, 8);
                QVERIFY2(!(flags & O_CLOEXEC), line.constData());
            }
        QVERIFY(flagsRead);
        // It ends as the signal asks, not by a broken connection.
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(running.waitForFinished(30000));
        QCOMPARE(running.exitStatus(), QProcess::CrashExit);
        QCOMPARE(running.exitCode(), SIGTERM);
    }
};

QTEST_MAIN(TestClosedStreams)
#include "xvfb_closedstreams.moc"
