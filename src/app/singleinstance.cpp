#include "app/singleinstance.h"

#include "identity.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// Local socket paths must stay well below the system's limit of about 107 bytes (in the file system's
// encoding, not characters).
constexpr qsizetype kMaxSocketPath = 100;
constexpr char kAck = 'K';
// What a socket may hold unread beyond the message the program takes from it.
constexpr qint64 kSocketBuffer = 64 * 1024;
// Steps of the wait for a living program: between them the start looks whether it still lives.
constexpr int kStepMs = 50;
// How long a start that holds the lock gives a program that listens without holding it (a copy of an
// older version) to take the paths before it takes the name over.
constexpr int kUnlockedAnswerMs = 1000;
// How many message ids the running program remembers.
constexpr qsizetype kTakenIds = 64;

QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// The paths as one message, led by the message's id: a start that sends again after its connection
// was dropped sends the same id. (Programs that know no id skip the element, as any non-text.) Paths
// past what a message may hold stay behind (the running program would refuse the whole message); the
// first ones are handed over.
QByteArray encode(const QString &id, const QStringList &paths)
{
    QJsonArray array{QJsonObject{{QStringLiteral("id"), id}}};
    qsizetype size = QJsonDocument(array).toJson(QJsonDocument::Compact).size();
    for (const QString &path : paths) {
        const qsizetype item = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact).size() - 1;
        if (size + item > qsizetype(SingleInstance::kMaxMessage)) {
            std::fprintf(stderr, "single instance: %lld paths were too many to hand over\n",
                         static_cast<long long>(paths.size() - (array.size() - 1)));
            break;
        }
        size += item;
        array.append(path);
    }
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return header(static_cast<quint32>(body.size())) + body;
}

// Lets a local server hand each new connection to the program before any of its data is read.
class Listener : public QLocalServer
{
public:
    Listener(std::function<void(quintptr)> accept, QObject *parent) : QLocalServer(parent), accept_(std::move(accept)) {}

protected:
    void incomingConnection(quintptr descriptor) override { accept_(descriptor); }

private:
    std::function<void(quintptr)> accept_;
};

// Whether the peer of a socket has closed its end (a start that gave up waiting).
bool peerClosed(QLocalSocket *socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return true;
    char c;
    const ssize_t n = ::recv(int(socket->socketDescriptor()), &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0;
}

} // namespace

enum class SingleInstance::LockState {
    Ours,
    Held,        // by a living process
    Unavailable, // no lock can be had here: the socket alone decides
};

// The lock a running program holds for its whole life: flock() on a regular file of this user's. The
// kernel drops it when its holder ends, however that ends, so a hold never outlives its program and a
// file left behind, whatever it names or is, never makes a start wait. A regular file of this user's is
// never removed by a start: a living program may hold it. What stands at the path and is no regular
// file of this user's was put there by something else: it is removed without being opened (opening a
// named pipe would block).
class SingleInstance::Lock
{
public:
    explicit Lock(QString path) : native_(QFile::encodeName(path)) {}
    ~Lock() { release(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

    LockState take()
    {
        if (fd_ >= 0)
            return LockState::Ours;
        // A few rounds: each clears one thing left at the path or loses one race with another start.
        for (int round = 0; round < 4; ++round) {
            struct stat found {};
            if (::lstat(native_.constData(), &found) == 0 && !ours(found)) {
                removeStale(found);
                continue;
            }
            const int fd = ::open(native_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (fd < 0) {
                // A file of ours made read-only or unreadable: flock needs no access, so a living program
                // may hold it all the same. It is made ours to open again, never removed.
                const int error = errno;
                if (error == EACCES && ::lstat(native_.constData(), &found) == 0 && ours(found)
                    && ::fchmodat(AT_FDCWD, native_.constData(), 0600, AT_SYMLINK_NOFOLLOW) == 0)
                    continue;
                std::fprintf(stderr, "single instance: cannot open the lock %s: %s\n", native_.constData(),
                             std::strerror(error));
                return LockState::Unavailable;
            }
            struct stat opened {};
            if (::fstat(fd, &opened) != 0 || !ours(opened)) {
                ::close(fd);
                continue;
            }
            // A restrictive umask would leave the next start a file it cannot open.
            if ((opened.st_mode & 07777) != 0600)
                ::fchmod(fd, 0600);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK)
                    return LockState::Held;
                std::fprintf(stderr, "single instance: cannot lock %s: %s\n", native_.constData(), std::strerror(error));
                return LockState::Unavailable;
            }
            // A start that ended its hold, or judged the file stale, may have removed it since it was
            // opened: only the file at the path counts.
            struct stat now {};
            if (::stat(native_.constData(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
                ::close(fd);
                continue;
            }
            // Who holds it, for the user who finds it.
            const QByteArray pid = QByteArray::number(::getpid()) + '\n';
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size())
                std::fprintf(stderr, "single instance: cannot write %s\n", native_.constData());
            fd_ = fd;
            identity_ = opened;
            return LockState::Ours;
        }
        std::fprintf(stderr, "single instance: cannot take the lock %s\n", native_.constData());
        return LockState::Unavailable;
    }

    void release()
    {
        if (fd_ < 0)
            return;
        // Removed while still held, so that no start locks the file on its way out.
        struct stat now {};
        if (::lstat(native_.constData(), &now) == 0 && now.st_dev == identity_.st_dev && now.st_ino == identity_.st_ino)
            ::unlink(native_.constData());
        ::close(fd_);
        fd_ = -1;
    }

private:
    static bool ours(const struct stat &info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

    // Removes what lstat found, unless it was replaced meanwhile.
    void removeStale(const struct stat &found)
    {
        struct stat now {};
        if (::lstat(native_.constData(), &now) != 0 || now.st_dev != found.st_dev || now.st_ino != found.st_ino)
            return;
        const int removed = S_ISDIR(now.st_mode) ? ::rmdir(native_.constData()) : ::unlink(native_.constData());
        if (removed != 0)
            std::fprintf(stderr, "single instance: cannot remove %s: %s\n", native_.constData(), std::strerror(errno));
    }

    QByteArray native_;
    int fd_ = -1;
    struct stat identity_ {};
};

SingleInstance::SingleInstance(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

QString SingleInstance::defaultName()
{
    const QString file = QString::fromLatin1(identity::kBundleIdentifier) + QStringLiteral(".instance");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        const QString path = runtime + QLatin1Char('/') + file;
        if (QFile::encodeName(path).size() <= kMaxSocketPath)
            return path;
    }
    // The shared temporary folder: any user could take a name there first, so the socket lives in a
    // folder of our own that only we can enter. When another user took that name first, the user's own
    // cache folder, which nobody else can write. Without either the program runs alone.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    for (const QString &parent : {QDir::tempPath(), cache}) {
        if (parent.isEmpty() || !QDir().mkpath(parent))
            continue;
        const QString folder = privateFolder(parent);
        if (!folder.isEmpty() && QFile::encodeName(folder).size() + 9 <= kMaxSocketPath)
            return folder + QStringLiteral("/instance");
    }
    return {};
}

QString SingleInstance::privateFolder(const QString &parent)
{
    const QString folder = parent + QLatin1Char('/') + QString::fromLatin1(identity::kBundleIdentifier)
        + QStringLiteral("-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat: a link in its place could lead anywhere.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        std::fprintf(stderr, "single instance: %s is not a folder of this user's own\n", native.constData());
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder;
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

QString SingleInstance::lockPath() const
{
    return name_.contains(QLatin1Char('/')) ? name_ + QStringLiteral(".lock")
                                            : QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock");
}

SingleInstance::LockState SingleInstance::lock()
{
    if (!lock_)
        lock_ = std::make_unique<Lock>(lockPath());
    return lock_->take();
}

SingleInstance::HandOff SingleInstance::handOff(const QStringList &paths, int timeoutMs)
{
    if (name_.isEmpty())
        return HandOff::NoneRunning;
    QStringList absolute;
    for (const QString &path : paths)
        absolute << (path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
    const QByteArray message = encode(QUuid::createUuid().toString(QUuid::WithoutBraces), absolute);

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    bool sent = false;
    for (;;) {
        const LockState state = lock();
        if (state != LockState::Held) {
            // No living program holds the lock: a program listening all the same holds none (an older
            // version, or a stranger). It gets a short chance; then this start takes the name over.
            // Without a lock to go by, the socket alone decides: one that listens but does not answer
            // may be the running program, busy.
            const bool locked = state == LockState::Ours;
            const int wait = locked ? kUnlockedAnswerMs : timeoutMs;
            QLocalSocket probe;
            probe.connectToServer(name_);
            if (!probe.waitForConnected(std::min(wait, 1000)))
                return HandOff::NoneRunning;
            probe.write(message);
            const QDeadlineTimer answer(wait);
            bool taken = probe.waitForBytesWritten(int(answer.remainingTime()));
            while (taken && probe.bytesAvailable() < 1)
                taken = probe.waitForReadyRead(int(answer.remainingTime()));
            if (taken && probe.read(1) == QByteArray(1, kAck)) {
                lock_.reset();
                return HandOff::Taken;
            }
            return locked ? HandOff::NoneRunning : HandOff::Unanswered;
        }
        // A living program holds it: it is starting, busy or idle. Keep at the hand-over while it lives.
        if (socket.state() != QLocalSocket::ConnectedState) {
            // Dropped (too many callers at once) or never connected: the same message again.
            socket.abort();
            sent = false;
            socket.connectToServer(name_);
            if (!socket.waitForConnected(kStepMs)) {
                socket.abort();
                if (deadline.hasExpired())
                    return HandOff::Unanswered;
                QThread::msleep(kStepMs);
                continue;
            }
        }
        if (!sent) {
            socket.write(message);
            sent = true;
        }
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(kStepMs);
        else if (socket.bytesAvailable() < 1)
            socket.waitForReadyRead(kStepMs);
        if (socket.bytesAvailable() > 0) {
            if (socket.read(1) == QByteArray(1, kAck)) {
                socket.disconnectFromServer();
                lock_.reset();
                return HandOff::Taken;
            }
            socket.abort();
        }
        if (deadline.hasExpired())
            return HandOff::Unanswered;
    }
}

bool SingleInstance::listen(std::function<void(const QStringList &)> receiver)
{
    if (name_.isEmpty())
        return false;
    const LockState state = lock();
    if (state == LockState::Held) {
        std::fprintf(stderr, "single instance: another program holds %s\n", qPrintable(lockPath()));
        return false;
    }
    receiver_ = std::move(receiver);
    // Without a lock: never take the name from a program that still answers on it. (Listening with
    // access options would silently replace its socket.)
    if (state == LockState::Unavailable) {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            std::fprintf(stderr, "single instance: another program already listens on %s\n", qPrintable(name_));
            return false;
        }
    }
    // What stands at the name was left by a program that ended, or belongs to none that holds the lock.
    QLocalServer::removeServer(name_);
    auto *server = new Listener([this](quintptr descriptor) { acceptConnection(descriptor); }, this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The socket and the folder it is made in are for this user only, whatever the umask: under one that
    // takes the user's own rights the socket could not be made, or not be connected to.
    const mode_t mask = ::umask(077);
    const bool listening = server->listen(name_);
    ::umask(mask);
    if (!listening) {
        std::fprintf(stderr, "single instance: cannot listen on %s: %s\n", qPrintable(name_),
                     qPrintable(server->errorString()));
        delete server;
        return false;
    }
    server_ = server;
    return true;
}

void SingleInstance::acceptConnection(quintptr descriptor)
{
    auto *socket = new QLocalSocket(this);
    socket->setReadBufferSize(kSocketBuffer);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    clients_.removeAll(nullptr);
    // Each waiting start holds up to a whole message: only so many at once.
    if (clients_.size() >= kMaxClients) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    clients_.append(socket);
    auto buffer = std::make_shared<QByteArray>();
    // A caller that never finishes its message is dropped.
    QTimer::singleShot(kClientTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { receive(socket, *buffer); });
}

void SingleInstance::receive(QLocalSocket *socket, QByteArray &buffer)
{
    // Only what the message needs: four bytes of length, then the length announced.
    const auto missing = [&buffer]() -> qint64 {
        if (buffer.size() < 4)
            return 4 - buffer.size();
        return 4 + qint64(qFromBigEndian<quint32>(buffer.constData())) - buffer.size();
    };
    while (missing() > 0 && socket->bytesAvailable() > 0) {
        const bool hadLength = buffer.size() >= 4;
        buffer.append(socket->read(std::min(missing(), socket->bytesAvailable())));
        if (!hadLength && buffer.size() == 4) {
            const quint32 length = qFromBigEndian<quint32>(buffer.constData());
            if (length > kMaxMessage) {
                buffer = QByteArray();
                socket->abort();
                socket->deleteLater();
                return;
            }
        }
    }
    if (missing() > 0)
        return;
    const QByteArray body = buffer.mid(4);
    buffer = QByteArray();
    // A start that gave up waiting before this program came to its message has told its user that
    // nothing was taken: it is not taken now.
    if (peerClosed(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->write(QByteArray(1, kAck));
    socket->flush();
    socket->disconnectFromServer();
    clients_.removeAll(socket);
    deliver(body);
}

void SingleInstance::deliver(const QByteArray &body)
{
    QStringList paths;
    const QJsonArray array = QJsonDocument::fromJson(body).array();
    for (const QJsonValue &value : array)
        if (value.isString() && !value.toString().isEmpty())
            paths << value.toString();
    // A message sent again by a start whose first connection was dropped after it had been taken.
    const QString id = array.at(0).toObject().value(QStringLiteral("id")).toString();
    if (!id.isEmpty()) {
        if (taken_.contains(id))
            return;
        taken_.append(id);
        if (taken_.size() > kTakenIds)
            taken_.removeFirst();
    }
    // A start without paths only asks for the program's window.
    if (paths.isEmpty())
        QTimer::singleShot(0, this, &SingleInstance::reopened);
    // All paths of one start arrive in one event, after the caller has its answer.
    else
        QTimer::singleShot(0, this, [this, paths] {
            try {
                if (receiver_)
                    receiver_(paths);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "opening handed-over documents failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "opening handed-over documents failed\n");
            }
        });
}

} // namespace app
