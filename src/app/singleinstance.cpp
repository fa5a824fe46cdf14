#include "app/singleinstance.h"

#include "app/identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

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
constexpr quint32 kMaxMessage = 4 * 1024 * 1024;
constexpr char kAck = 'K';

QByteArray encode(const QStringList &paths)
{
    const QByteArray body = QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
    QByteArray message(4, Qt::Uninitialized);
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), message.data());
    return message + body;
}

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
    const QString path = name_.contains(QLatin1Char('/')) ? name_ + QStringLiteral(".lock")
                                                           : QDir::tempPath() + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    lock_ = std::make_unique<QLockFile>(path);
    lock_->setStaleLockTime(0); // stale only when its owner has ended
    // Two programs starting at the same moment settle one after the other; past the wait, go on.
    if (!lock_->tryLock(5000)) {
        lock_.reset();
        return false;
    }
    return true;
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
    auto *server = new QLocalServer(this);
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
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = server_ ? server_->nextPendingConnection() : nullptr) {
        auto buffer = std::make_shared<QByteArray>();
        // A caller that never finishes its message is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() < 4)
                return;
            const quint32 length = qFromBigEndian<quint32>(buffer->constData());
            if (length > kMaxMessage) {
                socket->abort();
                return;
            }
            if (static_cast<quint32>(buffer->size() - 4) < length)
                return;
            const QJsonDocument document = QJsonDocument::fromJson(buffer->mid(4, length));
            buffer->clear();
            socket->write(QByteArray(1, kAck));
            socket->flush();
            socket->disconnectFromServer();
            QStringList paths;
            const QJsonArray array = document.array();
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
        });
    }
}

} // namespace app
