#include "app/singleinstance.h"
#include "support/handoff.h"
#include "support/peakmemory.h"
#include "support/fakeshell.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <numeric>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A client that connects and writes without waiting, as a hostile or stuck caller would; the socket is
// its own, so nothing it sends is held by this process.
class RawClient
{
public:
    RawClient() = default;
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    ~RawClient() { close(); }

    // True once connected; false while the server's backlog is full (try again later).
    bool connectTo(const QString &name)
    {
        close();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), path.size());
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return true;
        close();
        return false;
    }
    bool connected() const { return fd_ >= 0; }

    // Writes as much of bytes from offset on as the socket takes now; false once the peer closed it.
    bool push(const QByteArray &bytes, qsizetype &offset)
    {
        while (offset < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            offset += n;
        }
        return true;
    }

    // The server has closed its end.
    bool closedByPeer() const
    {
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

QByteArray lengthOf(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString socketName(const QString &tag) const { return tmp_.filePath(tag); }


private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // Waiting starts with unfinished messages are bounded in number and size: 200 of them hold no more
    // than a few of messages' worth, and the program still takes the next real start.
    void idleClientsAreBounded()
    {
        const QString name = socketName(QStringLiteral("flood"));
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));

        // Each announces the largest message and sends all of it but its last byte.
        QByteArray partial = lengthOf(app::SingleInstance::kMaxMessage);
        partial.append(QByteArray(app::SingleInstance::kMaxMessage - 1, 'x'));
        constexpr int kClients = 200;
        std::vector<RawClient> clients(kClients);
        std::vector<qsizetype> sent(kClients, 0);
        std::vector<bool> done(kClients, false);
        const long before = testsupport::residentKiB();

        QDeadlineTimer guard(60000);
        for (int finished = 0; finished < kClients && !guard.hasExpired();) {
            for (int i = 0; i < kClients; ++i) {
                if (done[i])
                    continue;
                if (!clients[i].connected() && !clients[i].connectTo(name))
                    continue;
                if (!clients[i].push(partial, sent[i]) || sent[i] == partial.size()) {
                    done[i] = true;
                    ++finished;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QVERIFY(!guard.hasExpired());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        // Without a bound this held the 200 partial messages: 200 MiB and more.
        const long grownMiB = (testsupport::residentKiB() - before) / 1024;
        QVERIFY2(grownMiB < 64, qPrintable(QStringLiteral("grew by %1 MiB").arg(grownMiB)));
        int heard = 0;
        for (const RawClient &client : clients)
            heard += client.connected() && !client.closedByPeer();
        QVERIFY2(heard <= app::SingleInstance::kMaxClients, qPrintable(QString::number(heard)));
        QVERIFY(received.isEmpty());

        // Once they are gone the next start is heard.
        for (RawClient &client : clients)
            client.close();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/A.app")}));
        QTRY_COMPARE(received, QStringList{QStringLiteral("/x/A.app")});
    }

    void idleClientIsDropped()
    {
        const QString name = socketName(QStringLiteral("idle"));
        app::SingleInstance running(name);
        QVERIFY(running.listen([](const QStringList &) {}));
        RawClient client;
        QVERIFY(client.connectTo(name));
        qsizetype sent = 0;
        QVERIFY(client.push(lengthOf(100) + "[\"/x/", sent));
        QTest::qWait(100);
        QVERIFY(!client.closedByPeer());
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByPeer(), 3 * app::SingleInstance::kClientTimeoutMs);
    }

    void oversizeMessageIsRefusedAtItsLength()
    {
        const QString name = socketName(QStringLiteral("oversize"));
        app::SingleInstance running(name);
        QVERIFY(running.listen([](const QStringList &) {}));
        RawClient client;
        QVERIFY(client.connectTo(name));
        qsizetype sent = 0;
        QVERIFY(client.push(lengthOf(app::SingleInstance::kMaxMessage + 1), sent));
        QTRY_VERIFY(client.closedByPeer());
    }

    // A second start with more paths than one message holds hands over the first ones instead of
    // being refused as a whole.
    void manyPathsHandOverWhatFits()
    {
        const QString name = socketName(QStringLiteral("many"));
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        QStringList paths;
        for (int i = 0; i < 2000; ++i)
            paths << QStringLiteral("/Apps/%1/%2.app").arg(QString(1000, QLatin1Char('d'))).arg(i);
        QVERIFY(testsupport::handOffFromAnotherStart(name, paths));
        QTRY_VERIFY(!received.isEmpty());
        QTest::qWait(50);
        QVERIFY(received.size() > 500);
        QVERIFY(received.size() < paths.size());
        QCOMPARE(received, paths.mid(0, received.size()));
    }

    // A lock that cannot be judged was left by a start that ended: the next start takes over at once,
    // as if there had been none. Only a living program's lock is waited for, and only once.
    void lockLeftBehind_data()
    {
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
            + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n';
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("waits");
        QTest::newRow("empty") << QByteArray() << "file" << false;
        QTest::newRow("garbage") << QByteArray("\x01\x02 not a lock\n\n") << "file" << false;
        QTest::newRow("another host") << self + "elsewhere.example\n" << "file" << false;
        QTest::newRow("a program that ended") << "99999999\nubrel-parlomat\n" + host + '\n' << "file" << false;
        QTest::newRow("unreadable") << QByteArray("x\n") << "unreadable" << false;
        QTest::newRow("a living program") << QByteArray() << "held" << true;
    }

    void lockLeftBehind()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(bool, waits);
        const QString name = socketName(QStringLiteral("lock-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const QString lockPath = name + QStringLiteral(".lock");
        QLockFile holder(lockPath);
        if (kind == QLatin1String("held")) {
            QVERIFY(holder.tryLock(0));
        } else {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            if (kind == QLatin1String("unreadable"))
                QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        }

        testsupport::FakeSleep sleep;
        platform::ScopedFake<platform::Sleep> noWaiting(sleep);
        // The start's own order: hand over to a running program, else become it.
        app::SingleInstance start(name);
        QVERIFY(!start.handOff({QStringLiteral("/x/A.app")}, 500));
        QVERIFY(start.listen([](const QStringList &) {}));
        QVERIFY(start.isListening());

        const int waited = std::accumulate(sleep.waits.cbegin(), sleep.waits.cend(), 0);
        if (waits) {
            QVERIFY(waited >= app::SingleInstance::kLockWaitMs);
            QVERIFY(waited <= app::SingleInstance::kLockWaitMs + 100);
        } else {
            QCOMPARE(sleep.waits, QList<int>());
            // Gone with the start that took it: later starts find no lock either.
            QVERIFY(!QFileInfo::exists(lockPath));
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
