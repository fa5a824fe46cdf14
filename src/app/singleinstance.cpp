#include "app/singleinstance.h"

#include "identity.h"
#include "platform/endsignals.h"
#include "platform/preferencestore.h"
#include "platform/storedfile.h"
#include "platform/userfolders.h"
#include "prefs/ow_sandbox_kit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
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
// older version) to take the paths before it takes the place over.
constexpr int kUnlockedAnswerMs = 1000;
// How many message ids the running program remembers.
constexpr qsizetype kTakenIds = 64;
// How long a folder beside the socket stays untouched before it counts as left behind.
constexpr qint64 kLeftoverAgeS = 60;
// The address file holds one socket path.
constexpr qint64 kMaxAddress = 4096;
constexpr char kAddressName[] = "instance.address";
// What the address file says when the program listens nowhere, followed by its process id. No path:
// a start that knows no such mark waits for the program as for one still starting.
constexpr char kNowhere[] = "nowhere ";

QByteArray header(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

struct Message
{
    QByteArray bytes;
    qsizetype paths = 0;
};

// The paths as messages of at most kMaxMessage bytes, in their order, each led by an id of its own: a
// start that sends again after its connection was dropped sends the same id. (Programs that know no
// id skip the element, as any non-text.) No paths: one message without any.
QList<Message> encode(const QStringList &paths)
{
    QList<Message> messages;
    QJsonArray array;
    qsizetype size = 0;
    const auto close = [&] {
        const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
        messages.append({header(static_cast<quint32>(body.size())) + body, array.size() - 1});
    };
    const auto open = [&] {
        array = QJsonArray{QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
        size = QJsonDocument(array).toJson(QJsonDocument::Compact).size();
    };
    open();
    for (const QString &path : paths) {
        // The text and its comma; a path alone is far below the limit (the system caps an argument).
        const qsizetype item = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact).size() - 1;
        if (size + item > qsizetype(SingleInstance::kMaxMessage) && array.size() > 1) {
            close();
            open();
        }
        size += item;
        array.append(path);
    }
    close();
    return messages;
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

// Connects socket to the first of targets that answers within timeoutMs each; the one it reached, or
// empty when none did.
QString connectToFirst(QLocalSocket &socket, const QStringList &targets, int timeoutMs)
{
    for (const QString &target : targets) {
        if (target.isEmpty())
            continue;
        socket.connectToServer(target);
        if (socket.waitForConnected(timeoutMs))
            return target;
        socket.abort();
    }
    return {};
}

bool fits(const QString &socket)
{
    return QFile::encodeName(socket).size() <= kMaxSocketPath;
}

// /proc/<this process>/fd/<fd>, when it leads to the folder held open at fd: a path too long for a
// socket address is named short through it, also by later starts that read it in the address file.
// Only the same user (and root) may go that way.
QByteArray procFolder(int fd)
{
    const QByteArray path = "/proc/" + QByteArray::number(::getpid()) + "/fd/" + QByteArray::number(fd);
    struct stat there {}, held {};
    if (::stat(path.constData(), &there) != 0 || ::fstat(fd, &held) != 0 || there.st_dev != held.st_dev
        || there.st_ino != held.st_ino)
        return {};
    return path;
}

// The name by which this process reaches a socket: its path when that fits a socket address, else the
// same through its folder held open; empty when neither can be had.
QString reachable(const QString &path, const platform::OpenFolder *folder, const QByteArray &name)
{
    if (fits(path))
        return path;
    if (!folder || name.isEmpty())
        return {};
    const QString through = QFile::decodeName(procFolder(folder->fd()));
    const QString shortened = through + QLatin1Char('/') + QFile::decodeName(name);
    return !through.isEmpty() && fits(shortened) ? shortened : QString();
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    for (const QString &lock : defaultLockPaths()) {
        lockPlaces_.emplace_back();
        lockPlaces_.back().path = lock;
        lockPlaces_.back().address = QFileInfo(lock).path() + QLatin1Char('/') + QLatin1String(kAddressName);
    }
    if (!lockPlaces_.empty())
        lockPath_ = lockPlaces_.front().path;
    // Nothing is stored anywhere (no folder of the user's to keep it in): nothing for one program
    // alone to guard, and no lock's folder to name a socket after.
    alone_ = lockPlaces_.empty();
}

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), alone_(name.isEmpty()), lockPath_(alone_ ? QString() : name + QStringLiteral(".lock")),
      fixedSocket_(name)
{
    if (alone_)
        return;
    lockPlaces_.emplace_back();
    lockPlaces_.back().path = lockPath_;
    lockPlaces_.back().address = name + QStringLiteral(".address");
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    // Gone before the locks are given up: a start that finds a lock free never reads its file.
    for (const LockPlace &place : lockPlaces_)
        if (place.announced && place.folder && addressText(place) == announced_)
            ::unlinkat(place.folder->fd(), place.addressName().constData(), 0);
}

QStringList SingleInstance::defaultLockPaths()
{
    // Beside the recent-applications file, then beside the preferences: every process that would write
    // the user's files looks here, whatever session started it.
    QStringList paths;
    if (const QString data = OW_Sandbox_Kit::appSupport(); !data.isEmpty())
        paths << data + QStringLiteral("/instance.lock");
    const QString preferences = platform::JsonPreferenceStore::defaultFilePath();
    if (QFileInfo(preferences).isAbsolute())
        paths << QFileInfo(preferences).path() + QStringLiteral("/instance.lock");
    return paths;
}

QString SingleInstance::socketPlace(int i, const QString &lockPath, bool make, bool *notThereYet)
{
    return findSocketPlace(i, lockPath, make, notThereYet).path;
}

SingleInstance::SocketPlace SingleInstance::findSocketPlace(int i, const QString &lockPath, bool make, bool *notThereYet)
{
    if (notThereYet)
        *notThereYet = false;
    // Short, and one of its own for each set of stored files.
    const QByteArray key =
        QCryptographicHash::hash(platform::pathBytes(lockPath), QCryptographicHash::Sha1).toHex().left(8);
    const QString file = QString::fromLatin1(identity::kBundleIdentifier) + QLatin1Char('-') + QString::fromLatin1(key)
        + QStringLiteral(".instance");
    if (i == 0) {
        const platform::Way runtime = platform::runtimeDir();
        if (runtime.kind != platform::Way::Ours)
            return {};
        return {runtime.folder + QLatin1Char('/') + file, runtime.open, QFile::encodeName(file)};
    }
    // The shared temporary folder: any user could take a name there first, so the socket lives in a
    // folder of our own that only we can enter. When another user took that name first, the user's own
    // cache folder, which nobody else can write.
    const QString parent = i == 1 ? QDir::tempPath() : i == 2 ? platform::cacheHome() : QString();
    // A socket's path is text: a folder whose name is not cannot hold it.
    if (parent.isEmpty() || !platform::isExactText(parent))
        return {};
    // A start that only looks for the program makes nothing: where no folder is, no program listens.
    const platform::Way way = make ? platform::makeWay(parent) : platform::followWay(parent);
    if (way.kind != platform::Way::Ours) {
        if (make || way.kind != platform::Way::Missing) {
            if (!way.told)
                std::fprintf(stderr, "single instance: %s\n", qPrintable(way.reason));
        } else if (notThereYet) {
            *notThereYet = true;
        }
        return {};
    }
    const QString folder = privateFolder(parent, make, notThereYet);
    if (folder.isEmpty())
        return {};
    // Held open as it was judged: the socket may have to be named through it.
    const int fd = ::openat(way.open->fd(), QFile::encodeName(QFileInfo(folder).fileName()).constData(),
                            O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    auto held = std::make_shared<const platform::OpenFolder>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    return {folder + QLatin1Char('/') + QString::fromLatin1(key), std::move(held), key};
}

QString SingleInstance::defaultName()
{
    const QStringList locks = defaultLockPaths();
    const QString lock = locks.isEmpty() ? QString() : locks.constFirst();
    // Where the program listens: the first place whose path fits, else the first place.
    QString first;
    for (int i = 0; i < 3; ++i)
        if (const QString socket = socketPlace(i, lock, true); !socket.isEmpty()) {
            if (fits(socket))
                return socket;
            if (first.isEmpty())
                first = socket;
        }
    return first;
}

QString SingleInstance::privateFolder(const QString &parent, bool make, bool *notThereYet)
{
    if (notThereYet)
        *notThereYet = false;
    const QString folder = parent + QLatin1Char('/') + QString::fromLatin1(identity::kBundleIdentifier)
        + QStringLiteral("-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (make && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat: a link in its place could lead anywhere.
    if (::lstat(native.constData(), &info) != 0) {
        if (make || errno != ENOENT)
            std::fprintf(stderr, "single instance: %s cannot be looked at\n", native.constData());
        else if (notThereYet)
            *notThereYet = true;
        return {};
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        std::fprintf(stderr, "single instance: %s is not a folder of this user's own\n", native.constData());
        return {};
    }
    // Only the program that listens sets it right; what others could enter holds no socket of its.
    if ((info.st_mode & 077) != 0 && (!make || ::chmod(native.constData(), 0700) != 0))
        return {};
    return folder;
}

namespace {
std::atomic<int> answerWait{SingleInstance::kAnswerWaitMs};
} // namespace

void SingleInstance::setAnswerWaitMs(int ms)
{
    answerWait = ms;
}

int SingleInstance::answerWaitMs()
{
    return answerWait.load();
}

bool SingleInstance::isListening() const
{
    return server_ && server_->isListening();
}

bool SingleInstance::holdsLock() const
{
    return std::any_of(lockPlaces_.cbegin(), lockPlaces_.cend(),
                       [](const LockPlace &place) { return place.lock && place.lock->held(); });
}

QString SingleInstance::socketAt(int i) const
{
    if (alone_ || i < 0 || i > 2)
        return {};
    if (!fixedSocket_.isEmpty() && (i != 0 || fits(fixedSocket_)))
        return i == 0 ? fixedSocket_ : QString();
    std::optional<SocketPlace> &place = socketPlaces_[size_t(i)];
    if (!place) {
        // A folder not there yet may come with a program that is still starting: looked for again.
        bool notThereYet = false;
        SocketPlace found = placeAt(i, false, &notThereYet);
        if (notThereYet || (!found.path.isEmpty() && !found.folder))
            return {};
        place = std::move(found);
    }
    return reachable(place->path, place->folder.get(), place->name);
}

SingleInstance::SocketPlace SingleInstance::placeAt(int i, bool make, bool *notThereYet) const
{
    if (fixedSocket_.isEmpty())
        return findSocketPlace(i, lockPath_, make, notThereYet);
    return i == 0 ? fixedPlace() : SocketPlace();
}

// A given name, in its folder as it stands.
SingleInstance::SocketPlace SingleInstance::fixedPlace() const
{
    const QFileInfo socket(fixedSocket_);
    const int fd = ::open(QFile::encodeName(socket.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {fixedSocket_, nullptr, {}};
    return {fixedSocket_, std::make_shared<const platform::OpenFolder>(fd), QFile::encodeName(socket.fileName())};
}

bool SingleInstance::reach(LockPlace &place) const
{
    if (place.folder)
        return true;
    if (place.refused || place.same)
        return false;
    const platform::Way way = platform::makeWay(QFileInfo(place.path).path());
    if (way.kind != platform::Way::Ours) {
        if (!way.told)
            std::fprintf(stderr, "single instance: nothing at %s: %s\n", qPrintable(place.path), qPrintable(way.reason));
        place.refused = true;
        place.unavailable = true;
        return false;
    }
    // XDG_CONFIG_HOME and XDG_DATA_HOME may name one folder (spelled alike or not, or through a link):
    // then the two places are one, and its lock is taken once. Two locks of one file through two
    // descriptors would shut this process out of its own lock.
    struct stat reached {};
    if (::fstat(way.open->fd(), &reached) == 0)
        for (const LockPlace &other : lockPlaces_) {
            struct stat known {};
            if (&other == &place || !other.folder || ::fstat(other.folder->fd(), &known) != 0
                || known.st_dev != reached.st_dev || known.st_ino != reached.st_ino
                || QFileInfo(other.path).fileName() != QFileInfo(place.path).fileName())
                continue;
            place.same = true;
            place.unavailable = true;
            return false;
        }
    place.folder = way.open;
    return true;
}

QStringList SingleInstance::runningAddresses() const
{
    // One place may be unusable (a full disk when the program wrote it, something else at its name):
    // the program is looked for at every place it may have said, and where it listens by default.
    QStringList found;
    const auto add = [&found](const QString &socket) {
        if (!socket.isEmpty() && !found.contains(socket))
            found << socket;
    };
    if (heldAt_ >= 0 && reach(lockPlaces_[size_t(heldAt_)]))
        add(addressIn(lockPlaces_[size_t(heldAt_)]));
    for (LockPlace &place : lockPlaces_)
        if (reach(place))
            add(addressIn(place));
    for (int i = 0; i < 3; ++i)
        add(socketAt(i));
    return found;
}

// Where a program said it listens: a short regular file of this user's in the place's folder, never
// followed through a link; empty when there is none (it is still starting) or it cannot be trusted.
QByteArray SingleInstance::LockPlace::addressName() const
{
    return QFile::encodeName(QFileInfo(address).fileName());
}

QByteArray SingleInstance::addressText(const LockPlace &place)
{
    const QByteArray name = place.addressName();
    if (!place.folder || name.isEmpty())
        return {};
    const int fd = ::openat(place.folder->fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size <= kMaxAddress) {
        bytes.resize(info.st_size);
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(n < 0 ? 0 : n);
    }
    ::close(fd);
    return bytes.trimmed();
}

QString SingleInstance::addressIn(const LockPlace &place)
{
    const QString socket = QFile::decodeName(addressText(place));
    return socket.startsWith(QLatin1Char('/')) ? socket : QString();
}

qint64 SingleInstance::holderListensNowhere() const
{
    if (heldAt_ < 0 || !reach(lockPlaces_[size_t(heldAt_)]))
        return 0;
    const QByteArray text = addressText(lockPlaces_[size_t(heldAt_)]);
    if (!text.startsWith(kNowhere))
        return 0;
    bool number = false;
    const qint64 pid = text.mid(qsizetype(sizeof kNowhere) - 1).toLongLong(&number);
    // Said by a program that was killed since: the one that holds the lock now is still starting.
    return number && pid > 0 && ::kill(pid_t(pid), 0) == 0 ? pid : 0;
}

// Written whole, as the stored files are, inside the place's folder.
bool SingleInstance::writeAddress(const LockPlace &place, const QByteArray &text)
{
    if (!place.folder)
        return false;
    // For this user only, and readable by this user whatever the umask: a later start must read it.
    const platform::Rights rights{0600, true, gid_t(-1)};
    struct stat written {};
    QString reason;
    return platform::replaceBeside(place.folder->fd(), place.addressName(), text + '\n', rights,
                                   &written, &reason);
}

SingleInstance::LockState SingleInstance::lock()
{
    // Every lock that can be had, in order. One that a living program holds: what this start took
    // goes back, and it hands over to that program.
    bool ours = false;
    for (size_t i = 0; i < lockPlaces_.size(); ++i) {
        LockPlace &place = lockPlaces_[i];
        if (place.unavailable)
            continue;
        if (!place.lock) {
            if (!reach(place))
                continue;
            place.lock = std::make_unique<platform::FileLock>(place.folder, QFileInfo(place.path).fileName(), place.path);
        }
        switch (place.lock->take()) {
        case LockState::Ours:
            ours = true;
            // Whoever said it listens nowhere holds the lock no more: a start must not take the mark
            // for this start's, whose process id may be another's now.
            if (place.folder && addressText(place).startsWith(kNowhere))
                ::unlinkat(place.folder->fd(), place.addressName().constData(), 0);
            break;
        case LockState::Held:
            releaseLocks();
            heldAt_ = int(i);
            return LockState::Held;
        case LockState::Unavailable:
            place.unavailable = true;
            break;
        }
    }
    heldAt_ = -1;
    return ours ? LockState::Ours : LockState::Unavailable;
}

void SingleInstance::releaseLocks()
{
    for (LockPlace &place : lockPlaces_)
        if (place.lock)
            place.lock->release();
}

SingleInstance::HandOff SingleInstance::handOff(const QStringList &paths, int timeoutMs)
{
    QStringList absolute;
    for (const QString &path : paths)
        absolute << (path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
    untaken_ = absolute;
    if (alone_)
        return HandOff::NoneRunning;
    qsizetype sent = 0;
    for (const Message &message : encode(absolute)) {
        const HandOff outcome = handOffMessage(message.bytes, timeoutMs);
        if (outcome != HandOff::Taken) {
            untaken_ = absolute.mid(sent);
            return outcome;
        }
        sent += message.paths;
    }
    untaken_.clear();
    releaseLocks();
    return HandOff::Taken;
}

SingleInstance::HandOff SingleInstance::handOffMessage(const QByteArray &message, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    bool sent = false;
    for (;;) {
        const LockState state = lock();
        if (state != LockState::Held) {
            // No living program holds the lock: a program listening all the same holds none (an older
            // version, or a stranger). It gets a short chance; then this start takes the place over.
            // Without a lock to go by, the socket alone decides: one that listens but does not answer
            // may be the running program, busy.
            const bool locked = state == LockState::Ours;
            const int wait = locked ? kUnlockedAnswerMs : timeoutMs;
            const QStringList targets = locked ? QStringList{socketAt(0)} : runningAddresses();
            QLocalSocket probe;
            if (connectToFirst(probe, targets, std::min(wait, 1000)).isEmpty())
                return HandOff::NoneRunning;
            probe.write(message);
            // In steps, as below: a signal that asks this start to end ends the wait.
            const QDeadlineTimer answer(wait);
            const auto waiting = [&] {
                return probe.state() == QLocalSocket::ConnectedState && !answer.hasExpired() && !platform::endRequested();
            };
            while (probe.bytesToWrite() > 0 && waiting())
                probe.waitForBytesWritten(kStepMs);
            while (probe.bytesToWrite() == 0 && probe.bytesAvailable() < 1 && waiting())
                probe.waitForReadyRead(kStepMs);
            if (probe.bytesAvailable() > 0 && probe.read(1) == QByteArray(1, kAck))
                return HandOff::Taken;
            return locked ? HandOff::NoneRunning : HandOff::Unanswered;
        }
        // A living program holds it: it is starting, busy or idle. Keep at the hand-over while it lives,
        // and until a signal asks this start to end.
        if (platform::endRequested())
            return HandOff::Unanswered;
        if (socket.state() != QLocalSocket::ConnectedState) {
            // Dropped (too many callers at once) or never connected: the same message again, to where
            // the program says it listens now (a program still starting has not said it yet).
            socket.abort();
            sent = false;
            if (const qint64 holder = holderListensNowhere()) {
                std::fprintf(stderr, "single instance: the running program (process %lld) listens nowhere; nothing is handed over\n",
                             static_cast<long long>(holder));
                return HandOff::Unanswered;
            }
            if (connectToFirst(socket, runningAddresses(), kStepMs).isEmpty()) {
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
    if (alone_)
        return false;
    const LockState state = lock();
    if (state == LockState::Held) {
        std::fprintf(stderr, "single instance: another program holds the lock in %s\n",
                     qPrintable(QFileInfo(lockPlaces_[size_t(heldAt_)].path).path()));
        return false;
    }
    receiver_ = std::move(receiver);
    // Writes of the address file that a kill cut off left their own files beside it, as saves of the
    // stored files do: only the holder of the lock there takes them, before it writes the file itself.
    for (const LockPlace &place : lockPlaces_)
        if (place.lock && place.lock->held())
            platform::sweepSaveLeftovers({place.address});
    // Without a lock: never take the place of a program that still answers there. (Listening with
    // access options would silently replace its socket.)
    if (state == LockState::Unavailable) {
        QLocalSocket probe;
        if (const QString other = connectToFirst(probe, runningAddresses(), 1000); !other.isEmpty()) {
            probe.disconnectFromServer();
            std::fprintf(stderr, "single instance: another program already listens on %s\n", qPrintable(other));
            return false;
        }
    }
    auto *server = new Listener([this](quintptr descriptor) { acceptConnection(descriptor); }, this);
    // No access options: with them Qt makes the socket in a hidden folder beside its place and moves it
    // out, and a start killed meanwhile leaves that folder behind. The umask below gives the same rights.
    // The first place where a socket can be made: a runtime folder may be read-only or full. A place
    // whose path fits a socket address comes first: a start reaches it without /proc, and older copies
    // reach it at all. Only where none fits is the socket named through its folder held open.
    std::array<std::optional<SocketPlace>, 3> places;
    bool tooLong = false;
    for (int i = 0; i < 6 && !server->isListening(); ++i) {
        std::optional<SocketPlace> &found = places[size_t(i % 3)];
        // Only here is a socket's folder made.
        if (!found)
            found = placeAt(i % 3, true, nullptr);
        const SocketPlace &place = *found;
        // Each place is tried once: in the first round when its path fits, else in the second.
        if (place.path.isEmpty() || (i < 3) != fits(place.path))
            continue;
        const QString name = reachable(place.path, place.folder.get(), place.name);
        if (name.isEmpty()) {
            tooLong = true;
            continue;
        }
        // What stands there was left by a program that ended, or belongs to none that holds the lock.
        QLocalServer::removeServer(name);
        // The socket is for this user only, whatever the umask: under one that takes the user's own
        // rights it could not be made, or not be connected to.
        const mode_t mask = ::umask(077);
        const bool listening = server->listen(name);
        ::umask(mask);
        if (listening) {
            listening_ = name;
            listeningFolder_ = place.folder;
            announced_ = QFile::encodeName(name);
        } else {
            std::fprintf(stderr, "single instance: cannot listen on %s: %s\n", qPrintable(place.path),
                         qPrintable(server->errorString()));
        }
    }
    if (server->isListening()) {
        server_ = server;
        sweepSocketLeftovers();
    } else {
        delete server;
        // Said to later starts too, which then tell their user at once instead of waiting.
        std::fprintf(stderr, "single instance: %s; later starts cannot hand over to this program\n",
                     tooLong ? "no socket address fits (the paths are too long, and /proc cannot shorten them)"
                             : "no place for the socket");
        announced_ = kNowhere + QByteArray::number(::getpid());
    }
    // Later starts of any session find the socket through the file beside each lock held (beside each
    // place, when none could be had); never where the way was refused.
    const bool locked = state == LockState::Ours;
    for (LockPlace &place : lockPlaces_) {
        if ((locked && place.unavailable) || !reach(place))
            continue;
        // Without the lock the mark says nothing of the program that holds it, or will.
        if (!locked && announced_.startsWith(kNowhere))
            continue;
        place.announced = writeAddress(place, announced_);
        if (!place.announced)
            std::fprintf(stderr, "single instance: cannot write %s\n", qPrintable(place.address));
    }
    return isListening();
}

// Folders that earlier starts left beside the socket (see listen): empty, this user's, for this user
// only, and named as Qt names them (a dot and six letters or digits). A program making its socket in
// one needs a moment, so only those untouched for a while go; rmdir takes none that holds anything.
void SingleInstance::sweepSocketLeftovers() const
{
    const QDir folder = QFileInfo(listening_).absoluteDir();
    const auto isLetterOrDigit = [](QChar c) { return c.unicode() < 128 && (c.isDigit() || c.isLetter()); };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QStringList entries = folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (entry.size() != 7 || !entry.startsWith(QLatin1Char('.')) || !std::all_of(entry.cbegin() + 1, entry.cend(), isLetterOrDigit))
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
            || (info.st_mode & 07777) != 0700 || now - qint64(info.st_mtime) < kLeftoverAgeS)
            continue;
        ::rmdir(path.constData());
    }
}

void SingleInstance::stopListening()
{
    if (server_)
        server_->close();
    // What was taken is the program's to keep, whether or not its turn on the event loop came.
    deliverTaken();
    // Those not answered yet are told nothing was taken: they try again and find the place free.
    for (const QPointer<QLocalSocket> &client : std::as_const(clients_))
        if (client) {
            client->abort();
            client->deleteLater();
        }
    clients_.clear();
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
    // All paths of one start arrive in one event, after the caller has its answer; a program that ends
    // before that event hands them on as it stops listening.
    else {
        undelivered_.append(paths);
        QTimer::singleShot(0, this, &SingleInstance::deliverTaken);
    }
}

void SingleInstance::deliverTaken()
{
    while (!undelivered_.isEmpty()) {
        const QStringList paths = undelivered_.takeFirst();
        try {
            if (receiver_)
                receiver_(paths);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "opening handed-over documents failed: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "opening handed-over documents failed\n");
        }
    }
}

} // namespace app
