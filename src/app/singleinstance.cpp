#include "app/singleinstance.h"

#include "identity.h"
#include "platform/sleep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// Local socket paths must stay well below the system's limit of about 107 bytes.
constexpr qsizetype kMaxSocketPath = 100;
constexpr char kAck = 'K';
// What a socket may hold unread beyond the message the program takes from it.
constexpr qint64 kSocketBuffer = 64 * 1024;
// Steps of the wait for a lock that a living program holds.
constexpr int kLockStepMs = 50;

QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// The paths as one message. Paths past what a message may hold stay behind (the running program
// would refuse the whole message); the first ones are handed over.
QByteArray encode(const QStringList &paths)
{
    QJsonArray array;
    qsizetype size = 2; // the brackets
    for (const QString &path : paths) {
        const qsizetype item = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact).size() - 1;
        if (size + item > qsizetype(SingleInstance::kMaxMessage)) {
            std::fprintf(stderr, "single instance: %lld paths were too many to hand over\n",
                         static_cast<long long>(paths.size() - array.size()));
            break;
        }
        size += item;
        array.append(path);
    }
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return header(static_cast<quint32>(body.size())) + body;
}

// A lock that cannot be judged (empty, unreadable, garbage, written on another machine) belongs to no
// program that could still answer here: it is stale. Only a lock of a living program of this machine
// is worth waiting for; QLockFile itself has already removed one whose program ended.
bool heldByLivingProgram(QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return false;
    return host.isEmpty() || host == QSysInfo::machineHostName();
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

} // namespace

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
        if (path.size() <= kMaxSocketPath)
            return path;
    }
    // The shared temporary folder: any user could take a name there first, so the socket lives in a
    // folder of our own that only we can enter. Without one the program runs alone.
    const QString folder = privateFolder(QDir::tempPath());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/instance");
}

QString SingleInstance::privateFolder(const QString &parent)
{
    const QString folder = parent + QLatin1Char('/') + QString::fromLatin1(identity::kBundleIdentifier)
        + QStringLiteral("-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat: a link in its place could lead anywhere.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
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

bool SingleInstance::lock()
{
    if (lock_)
        return true;
    // One wait per start: past it, go on without the lock.
    if (lockTried_)
        return false;
    lockTried_ = true;
    const QString path = name_.contains(QLatin1Char('/')) ? name_ + QStringLiteral(".lock")
                                                           : QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0); // stale only when its owner has ended
    bool cleared = false;
    // Two programs starting at the same moment settle one after the other.
    for (int waited = 0;; waited += kLockStepMs) {
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return true;
        }
        if (lock->error() != QLockFile::LockFailedError)
            break;
        if (!heldByLivingProgram(*lock)) {
            if (cleared)
                break;
            cleared = true;
            // removeStaleLockFile keeps a lock that a program holds at this moment; a file that cannot
            // even be opened was never one.
            if (!lock->removeStaleLockFile() && QFileInfo::exists(path) && !QFileInfo(path).isWritable())
                QFile::remove(path);
            continue;
        }
        if (waited >= kLockWaitMs)
            break;
        platform::sleepFor(kLockStepMs);
    }
    std::fprintf(stderr, "single instance: cannot take the lock %s\n", qPrintable(path));
    return false;
}

bool SingleInstance::handOff(const QStringList &paths, int timeoutMs)
{
    if (name_.isEmpty())
        return false;
    lock();
    QStringList absolute;
    for (const QString &path : paths)
        absolute << (path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());

    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false; // nobody listens: this program becomes the running one
    socket.write(encode(absolute));
    bool taken = socket.waitForBytesWritten(timeoutMs);
    while (taken && socket.bytesAvailable() < 1)
        taken = socket.waitForReadyRead(timeoutMs);
    taken = taken && socket.read(1) == QByteArray(1, kAck);
    socket.disconnectFromServer();
    if (taken)
        lock_.reset();
    return taken;
}

bool SingleInstance::listen(std::function<void(const QStringList &)> receiver)
{
    if (name_.isEmpty())
        return false;
    lock();
    receiver_ = std::move(receiver);
    // Never take the name from a program that still answers on it. (Listening with access options
    // would silently replace its socket.)
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            lock_.reset();
            std::fprintf(stderr, "single instance: another program already listens on %s\n", qPrintable(name_));
            return false;
        }
    }
    // Nobody answers: a socket still there was left behind by a program that ended.
    QLocalServer::removeServer(name_);
    auto *server = new Listener([this](quintptr descriptor) { acceptConnection(descriptor); }, this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool ok = server->listen(name_);
    lock_.reset();
    if (!ok) {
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
