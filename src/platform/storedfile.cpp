#include "platform/storedfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Deep enough for any real chain of links; a loop ends here too.
constexpr int kMaxLinkDepth = 40;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

// Another user's link may lead anywhere; root's was put there by the one who may put anything anywhere.
bool mayFollow(const struct stat &link)
{
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// What a path leads to, link by link, each looked at before it is followed.
struct Place
{
    enum Kind { Missing, Found, Refused, NotOurs } kind = Missing;
    QString path; // where the way ends, every link followed
    bool linked = false;
    int error = ENOENT; // Missing: why nothing was found there
    struct stat info = {};
};

Place followLinks(const QString &start)
{
    Place place;
    place.path = start;
    for (int depth = 0;; ++depth) {
        const QByteArray name = local(place.path);
        if (::lstat(name.constData(), &place.info) != 0) {
            place.error = errno;
            return place; // nothing at the end of the way
        }
        if (!S_ISLNK(place.info.st_mode)) {
            place.kind = Place::Found;
            return place;
        }
        if (!mayFollow(place.info)) {
            place.kind = Place::NotOurs;
            return place;
        }
        const QString target = depth < kMaxLinkDepth ? QFile::symLinkTarget(place.path) : QString();
        if (target.isEmpty()) {
            place.kind = Place::Refused;
            return place;
        }
        place.path = target;
        place.linked = true;
    }
}

// The file a path leads to: a regular file of ours, or what else stands there.
Place resolve(const QString &start)
{
    Place place = followLinks(QFileInfo(start).absoluteFilePath());
    if (place.kind != Place::Found)
        return place;
    if (!S_ISREG(place.info.st_mode))
        place.kind = Place::Refused;
    else if (place.info.st_uid != ::geteuid())
        place.kind = Place::NotOurs;
    return place;
}

QString notOursText(const QString &path)
{
    return path + QStringLiteral(": another user's file, or a link that is another user's or leads to one; left alone");
}

Way stop(Way::Kind kind, const QString &step, const QString &reason)
{
    Way way;
    way.kind = kind;
    way.step = step;
    way.reason = step + QStringLiteral(": ") + reason;
    return way;
}

// A save writes into ".<name>.parlomat-XXXXXX" (six letters or digits) beside the file and renames it
// over the file at the end; a process killed in between leaves that file behind. The name is ours
// alone, so the sweep never takes a file the user keeps there (a "<name>.backup", say).
const QString kSaveMark = QStringLiteral(".parlomat-");
constexpr int kSaveSuffix = 6;

QString saveNamePrefix(const QString &name)
{
    return QLatin1Char('.') + name + kSaveMark;
}

bool isLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isSaveLeftover(const QString &entry, const QString &name)
{
    const QString prefix = saveNamePrefix(name);
    if (entry.size() != prefix.size() + kSaveSuffix || !entry.startsWith(prefix))
        return false;
    return std::all_of(entry.cbegin() + prefix.size(), entry.cend(), isLetterOrDigit);
}

// Only plain files of our own: never a link, never another user's file.
bool isOurPlainFile(const QByteArray &path, struct stat *info)
{
    return ::lstat(path.constData(), info) == 0 && S_ISREG(info->st_mode) && info->st_uid == ::geteuid();
}

// A new file of our own beside finalPath, opened for writing; -1 with errno set when none was made.
int createSaveFile(const QString &finalPath, mode_t mode, QByteArray *name)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo file(finalPath);
    const QString prefix = file.absolutePath() + QLatin1Char('/') + saveNamePrefix(file.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < kSaveSuffix; ++i)
            candidate += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        *name = local(candidate);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Up to size bytes into buffer; fewer only at the end of the file. -1 on a read error.
qint64 readUpTo(int fd, char *buffer, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size_t(std::min<qint64>(size - got, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

struct Descriptor
{
    int fd;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int openForReading(const QString &path)
{
    // Not blocking: something swapped in for the file may be a pipe.
    return ::open(local(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Whether the two open files hold the same bytes.
bool sameBytes(int a, int b)
{
    if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0)
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray left(kChunk, Qt::Uninitialized), right(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = readUpTo(a, left.data(), kChunk);
        const qint64 m = readUpTo(b, right.data(), kChunk);
        if (n < 0 || n != m || std::memcmp(left.constData(), right.constData(), size_t(n)) != 0)
            return false;
        if (n < kChunk)
            return true;
    }
}

// The number of a kept copy of file by its name in the folder: 1 for "<file>.unreadable", n for
// "<file>.unreadable-<n>"; 0 for any other name.
int keptCopyNumber(const QString &entry, const QString &file)
{
    const QString base = file + QStringLiteral(".unreadable");
    if (entry == base)
        return 1;
    if (!entry.startsWith(base + QLatin1Char('-')))
        return 0;
    const QStringView digits = QStringView(entry).sliced(base.size() + 1);
    if (digits.isEmpty() || digits.size() > 6 || digits.front() == QLatin1Char('0'))
        return 0;
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok && number >= 2 ? number : 0;
}

void removeSaveLeftovers(const QString &finalPath)
{
    const QFileInfo file(finalPath);
    const QString name = file.fileName();
    const QDir folder = file.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!isSaveLeftover(entry, name))
            continue;
        const QByteArray path = local(folder.filePath(entry));
        struct stat info = {};
        if (isOurPlainFile(path, &info))
            ::unlink(path.constData());
    }
}

// The folder's entries reach the disk: without it a power cut may undo the rename of a save.
bool syncFolder(const QString &folder, QString *reason)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemError();
        return false;
    }
    // Some file systems cannot sync a folder; they keep their entries by other means.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        *reason = systemError();
    ::close(fd);
    return synced;
}

} // namespace

Way followWay(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    // What lies above the home folder is the system's: the way is judged from the home folder itself
    // on, or from the root for a folder elsewhere.
    QString current = QStringLiteral("/");
    if (home != current && (path == home || path.startsWith(home + QLatin1Char('/'))))
        current = QFileInfo(home).absolutePath();
    const QStringList steps = QStringView(path).sliced(current.size()).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : steps) {
        const QString step = current + (current.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + name;
        const Place place = followLinks(step);
        switch (place.kind) {
        case Place::Missing:
            if (place.error != ENOENT)
                return stop(Way::Refused, step, QString::fromLocal8Bit(std::strerror(place.error)));
            if (place.linked) {
                Way way = stop(Way::Missing, step, QStringLiteral("the folder the link leads to is missing; nothing is stored there"));
                way.linked = true;
                return way;
            }
            return stop(Way::Missing, step, QStringLiteral("missing"));
        case Place::NotOurs:
            return stop(Way::NotOurs, step, QStringLiteral("a link that is another user's; nothing is read or stored behind it"));
        case Place::Refused:
            return stop(Way::Refused, step, QStringLiteral("too many levels of links; nothing is stored there"));
        case Place::Found:
            break;
        }
        if (!S_ISDIR(place.info.st_mode))
            return stop(Way::Refused, step, QStringLiteral("not a folder; nothing is stored there"));
        if (place.linked && place.info.st_uid != ::geteuid())
            return stop(Way::NotOurs, step,
                        QStringLiteral("a link to another user's folder (%1); nothing is read or stored there").arg(place.path));
        current = place.path;
    }
    Way way;
    way.folder = current;
    return way;
}

Way makeWay(const QString &folder)
{
    // Each round makes one missing step, or finds it made meanwhile; a path has far fewer steps.
    Way way;
    for (int round = 0; round < 256; ++round) {
        way = followWay(folder);
        if (way.kind != Way::Missing || way.linked)
            return way;
        if (::mkdir(local(way.step).constData(), 0777) != 0 && errno != EEXIST)
            return stop(Way::Refused, way.step, QStringLiteral("cannot create the folder: ") + systemError());
    }
    return way;
}

StoredFile::StoredFile(QString path, qint64 maxSize, IfDamaged ifDamaged)
    : path_(std::move(path)), maxSize_(maxSize), ifDamaged_(ifDamaged)
{
}

QString StoredFile::keptCopyPath(const QString &file, int number)
{
    const QString base = file + QStringLiteral(".unreadable");
    return number <= 1 ? base : base + QLatin1Char('-') + QString::number(number);
}

StoredFile::State StoredFile::read()
{
    content_.clear();
    known_ = false;
    state_ = State::Missing;
    refusal_.clear();
    if (path_.isEmpty())
        return state_;
    const QFileInfo named(path_);
    const Way way = followWay(named.absolutePath());
    switch (way.kind) {
    case Way::Missing:
        return state_;
    case Way::Refused:
    case Way::NotOurs:
        refusal_ = way.reason;
        qWarning("%s", qPrintable(refusal_));
        return state_ = way.kind == Way::NotOurs ? State::NotOurs : State::Refused;
    case Way::Ours:
        break;
    }
    const Place place = resolve(way.folder + QLatin1Char('/') + named.fileName());
    switch (place.kind) {
    case Place::Missing:
        return state_;
    case Place::Refused:
        refusal_ = path_ + QStringLiteral(": not a regular file; left as it is");
        return state_ = State::Refused;
    case Place::NotOurs:
        refusal_ = notOursText(path_);
        qWarning("%s", qPrintable(refusal_));
        return state_ = State::NotOurs;
    case Place::Found:
        break;
    }
    known_ = true;
    device_ = place.info.st_dev;
    inode_ = place.info.st_ino;
    state_ = State::Damaged;

    Descriptor file(openForReading(place.path));
    struct stat info = {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        return state_;
    if (info.st_dev != device_ || info.st_ino != inode_ || !S_ISREG(info.st_mode)) {
        // Something else took the file's place while it was looked at: nothing of it is known.
        known_ = false;
        return state_;
    }
    const qint64 expected = info.st_size;
    if (expected > maxSize_)
        return state_;
    QByteArray content(expected, Qt::Uninitialized);
    const qint64 got = readUpTo(file.fd, content.data(), expected);
    if (got < 0)
        return state_;
    content.truncate(got);
    // A file that grows while it is read (or one that tells no size, as under /proc) is read on in
    // small steps up to one byte past the bound, and then refused.
    char chunk[16 * 1024];
    for (;;) {
        const qint64 n = readUpTo(file.fd, chunk, std::min<qint64>(sizeof chunk, maxSize_ + 1 - content.size()));
        if (n < 0)
            return state_;
        if (n == 0)
            break;
        content.append(chunk, n);
        if (content.size() > maxSize_)
            return state_;
    }
    content_ = std::move(content);
    return state_ = State::Read;
}

void StoredFile::markDamaged()
{
    if (state_ == State::Read)
        state_ = State::Damaged;
}

bool StoredFile::keepAside(const QString &target, QString *error)
{
    const QString changed = target + QStringLiteral(": changed since it was read; left as it is");
    if (!known_)
        return fail(error, changed);
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString name = info.fileName();
    const QByteArray from = local(target);
    // A copy of the same bytes is there already: the file needs no second one.
    Descriptor damaged(openForReading(target));
    struct stat own = {};
    const bool comparable = damaged.fd >= 0 && ::fstat(damaged.fd, &own) == 0;
    int highest = 0;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const int number = keptCopyNumber(entry, name);
        if (number == 0)
            continue;
        highest = std::max(highest, number);
        const QByteArray copyPath = local(folder.filePath(entry));
        struct stat copy = {};
        if (!isOurPlainFile(copyPath, &copy))
            continue;
        if (copy.st_dev == device_ && copy.st_ino == inode_)
            return true;
        if (!comparable || copy.st_size != own.st_size)
            continue;
        Descriptor other(openForReading(folder.filePath(entry)));
        if (other.fd >= 0 && sameBytes(damaged.fd, other.fd))
            return true;
    }

    for (int number = highest + 1; number <= highest + 100; ++number) {
        const QString to = keptCopyPath(target, number);
        const QByteArray toLocal = local(to);
        // A second name for the file: it stays in place until the new content replaces it, and an
        // earlier copy is never replaced. Where links are not had, it is moved without replacing.
        const bool linked = ::link(from.constData(), toLocal.constData()) == 0;
        const bool moved = !linked && errno != EEXIST
            && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, toLocal.constData(), RENAME_NOREPLACE) == 0;
        if (!linked && !moved && errno == EEXIST)
            continue;
        if (!linked && !moved)
            return fail(error, target + QStringLiteral(": cannot keep it as ") + to + QStringLiteral(": ") + systemError());
        // Only the file that was read goes aside; one that took its place since is nothing we know: it
        // is given back its name and neither kept nor written over.
        struct stat kept = {};
        if (::lstat(toLocal.constData(), &kept) != 0 || kept.st_dev != device_ || kept.st_ino != inode_) {
            if (linked)
                ::unlink(toLocal.constData());
            else
                ::renameat2(AT_FDCWD, toLocal.constData(), AT_FDCWD, from.constData(), RENAME_NOREPLACE);
            return fail(error, changed);
        }
        qWarning("%s: kept as %s", qPrintable(target), qPrintable(to));
        return true;
    }
    return fail(error, target + QStringLiteral(": no free name to keep it under"));
}

bool StoredFile::write(const QByteArray &content, QString *error)
{
    if (path_.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // What the next read would refuse is never written.
    if (content.size() > maxSize_)
        return fail(error, path_ + QStringLiteral(": larger than the file may be; left as it is"));
    if (state_ == State::Refused || state_ == State::NotOurs)
        return fail(error, refusal_);
    // Our own folders are made when missing; a link leads somewhere that is not ours to build.
    const Way way = makeWay(QFileInfo(path_).absolutePath());
    if (way.kind != Way::Ours)
        return fail(error, way.reason);
    const Place place = resolve(way.folder + QLatin1Char('/') + QFileInfo(path_).fileName());
    if (place.kind == Place::Refused)
        return fail(error, place.path + QStringLiteral(": not a regular file (or too many levels of links); left as it is"));
    if (place.kind == Place::NotOurs)
        return fail(error, notOursText(path_));
    const QString finalPath = place.path;
    const QString folder = QFileInfo(finalPath).absolutePath();
    if (place.linked && !QFileInfo(folder).isDir())
        return fail(error, folder + QStringLiteral(": the folder the link leads to is missing"));

    const bool replacing = place.kind == Place::Found;
    if (state_ == State::Damaged && replacing) {
        if (ifDamaged_ == IfDamaged::LeaveAlone)
            return fail(error, finalPath + QStringLiteral(": could not be read whole; left as it is"));
        if (!keepAside(finalPath, error))
            return false;
    }

    // The new file reads as the old one did; a new one takes what the umask leaves of rw for all.
    const mode_t mode = replacing ? (place.info.st_mode & 0777) : 0666;
    QByteArray temporary;
    const int fd = createSaveFile(finalPath, mode, &temporary);
    if (fd < 0)
        return fail(error, finalPath + QStringLiteral(": cannot create a file beside it: ") + systemError());
    // The old content stays in place until the new one is whole and on disk; then one rename swaps them.
    struct stat written = {};
    bool ok = (!replacing || ::fchmod(fd, mode) == 0) && writeAll(fd, content) && ::fsync(fd) == 0
        && ::fstat(fd, &written) == 0;
    QString reason = ok ? QString() : systemError();
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = systemError();
    }
    const QByteArray finalLocal = local(finalPath);
    if (ok && ::rename(temporary.constData(), finalLocal.constData()) != 0) {
        ok = false;
        reason = systemError();
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return fail(error, finalPath + QStringLiteral(": ") + reason);
    }
    state_ = State::Read;
    known_ = true;
    device_ = written.st_dev;
    inode_ = written.st_ino;
    removeSaveLeftovers(finalPath);
    if (!syncFolder(folder, &reason))
        return fail(error, finalPath + QStringLiteral(": written, but its folder did not reach the disk: ") + reason);
    return true;
}

} // namespace platform
