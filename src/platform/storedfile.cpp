#include "platform/storedfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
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

using Held = std::shared_ptr<const OpenFolder>;

Held hold(int fd)
{
    return fd >= 0 ? std::make_shared<const OpenFolder>(fd) : Held();
}

// What a link says, read from the link itself (opened with O_PATH | O_NOFOLLOW).
QByteArray linkTarget(int fd)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(fd, "", target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    return target;
}

// A name shown for a step: the folder's path and the name, with ".." taken off as text (for the
// messages only; the walk itself takes ".." in the folder reached).
QString joined(const QString &folder, const QByteArray &name)
{
    if (name == "..")
        return QDir::cleanPath(folder + QStringLiteral("/.."));
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QFile::decodeName(name);
}

struct Step
{
    QByteArray name;
    bool linked; // part of where a link leads: not ours to make
};

void prepend(std::deque<Step> &steps, const QByteArray &path, bool linked)
{
    const QList<QByteArray> names = path.split('/');
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        if (!it->isEmpty() && *it != ".")
            steps.push_front({*it, linked});
}

Way stop(Way::Kind kind, const QString &step, const QString &reason)
{
    Way way;
    way.kind = kind;
    way.step = step;
    way.reason = step + QStringLiteral(": ") + reason;
    return way;
}

Held openRoot()
{
    return hold(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The walk itself: from the open folder at, one step at a time, each opened without following a link
// and looked at on what was opened. links counts the links followed, over the whole way.
Way walk(Held at, QString shown, std::deque<Step> steps, bool make, int &links)
{
    while (!steps.empty()) {
        const Step next = steps.front();
        steps.pop_front();
        const QString step = joined(shown, next.name);
        if (next.name == "..") {
            Held up = hold(::openat(at->fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!up)
                return stop(Way::Refused, step, systemError());
            at = std::move(up);
            shown = step;
            continue;
        }
        const char *name = next.name.constData();
        int fd = ::openat(at->fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && make && !next.linked) {
            if (::mkdirat(at->fd(), name, 0777) != 0 && errno != EEXIST)
                return stop(Way::Refused, step, QStringLiteral("cannot create the folder: ") + systemError());
            fd = ::openat(at->fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            if (errno != ENOENT)
                return stop(Way::Refused, step, systemError());
            Way way = stop(Way::Missing, step,
                           next.linked ? QStringLiteral("the folder the link leads to is missing; nothing is stored there")
                                       : QStringLiteral("missing"));
            way.linked = next.linked;
            return way;
        }
        Held opened = hold(fd);
        struct stat info = {};
        if (::fstat(fd, &info) != 0)
            return stop(Way::Refused, step, systemError());
        if (S_ISLNK(info.st_mode)) {
            if (!mayFollow(info))
                return stop(Way::NotOurs, step, QStringLiteral("a link that is another user's; nothing is read or stored behind it"));
            const QByteArray target = ++links <= kMaxLinkDepth ? linkTarget(fd) : QByteArray();
            if (target.isEmpty())
                return stop(Way::Refused, step, QStringLiteral("too many levels of links; nothing is stored there"));
            // Where the link leads is walked as any way is, from the folder that holds the link.
            prepend(steps, target, true);
            if (target.startsWith('/')) {
                at = openRoot();
                shown = QStringLiteral("/");
                if (!at)
                    return stop(Way::Refused, step, systemError());
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return stop(Way::Refused, step, QStringLiteral("not a folder; nothing is stored there"));
        at = std::move(opened);
        shown = step;
    }
    Way way;
    way.folder = shown;
    way.open = std::move(at);
    return way;
}

Way walkFromStart(const QString &folder, bool make)
{
    QString path = folder;
    if (!QDir::isAbsolutePath(path))
        path = QDir::currentPath() + QLatin1Char('/') + path;
    const QString home = QDir::cleanPath(QDir::homePath());
    // What lies above the home folder is the system's: the way is judged from the home folder itself
    // on, or from the root for a folder elsewhere.
    QString start = QStringLiteral("/");
    if (home != start && (path == home || path.startsWith(home + QLatin1Char('/'))))
        start = QFileInfo(home).absolutePath();
    Held at = hold(::open(local(start).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at)
        return stop(Way::Refused, start, systemError());
    std::deque<Step> steps;
    prepend(steps, local(path.mid(start.size())), false);
    int links = 0;
    return walk(std::move(at), start, std::move(steps), make, links);
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString notOursText(const QString &path)
{
    return path + QStringLiteral(": another user's file, or a link that is another user's or leads to one; left alone");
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
bool isOurPlainFile(int folder, const QByteArray &name, struct stat *info)
{
    return ::fstatat(folder, name.constData(), info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info->st_mode)
        && info->st_uid == ::geteuid();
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

int openForReading(int folder, const QByteArray &name)
{
    // Not blocking: something swapped in for the file may be a pipe.
    return ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The names in an open folder.
QList<QByteArray> entriesOf(int folder)
{
    QList<QByteArray> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return names;
    DIR *list = ::fdopendir(fd);
    if (!list) {
        ::close(fd);
        return names;
    }
    while (const struct dirent *entry = ::readdir(list))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    ::closedir(list);
    return names;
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

void removeSaveLeftovers(int folder, const QString &name)
{
    for (const QByteArray &entry : entriesOf(folder)) {
        if (!isSaveLeftover(QFile::decodeName(entry), name))
            continue;
        struct stat info = {};
        if (isOurPlainFile(folder, entry, &info))
            ::unlinkat(folder, entry.constData(), 0);
    }
}

// The folder's entries reach the disk: without it a power cut may undo the rename of a save.
bool syncFolder(int folder, QString *reason)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

OpenFolder::~OpenFolder()
{
    ::close(fd_);
}

int createFileBeside(int folder, const QString &name, mode_t mode, QByteArray *created)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QString prefix = saveNamePrefix(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString candidate = prefix;
        for (int i = 0; i < kSaveSuffix; ++i)
            candidate += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        *created = local(candidate);
        const int fd = ::openat(folder, created->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

Way followWay(const QString &folder)
{
    return walkFromStart(folder, false);
}

Way makeWay(const QString &folder)
{
    return walkFromStart(folder, true);
}

// Where the file itself is: the open folder that holds it and its name there, every link on the way
// (also the file's own) followed as the way's are.
struct StoredFile::Spot
{
    enum Kind { Missing, Found, Refused, NotOurs } kind = Missing;
    Held folder;
    QByteArray name;
    QString shown; // the file's path, every link followed
    bool linked = false;
    QString reason; // Refused, NotOurs, or Missing behind a link: why
    struct stat info = {};
};

StoredFile::Spot StoredFile::locate(const Way &way, const QString &fileName)
{
    StoredFile::Spot spot;
    spot.folder = way.open;
    spot.name = local(fileName);
    spot.shown = joined(way.folder, spot.name);
    int links = 0;
    for (;;) {
        const int fd = ::openat(spot.folder->fd(), spot.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return spot; // nothing there yet (or nothing that can be looked at: the write will tell)
        const Held opened = hold(fd);
        if (::fstat(fd, &spot.info) != 0) {
            spot.kind = StoredFile::Spot::Refused;
            return spot;
        }
        if (!S_ISLNK(spot.info.st_mode)) {
            spot.kind = !S_ISREG(spot.info.st_mode)          ? StoredFile::Spot::Refused
                : spot.info.st_uid != ::geteuid() ? StoredFile::Spot::NotOurs
                                                  : StoredFile::Spot::Found;
            return spot;
        }
        if (!mayFollow(spot.info)) {
            spot.kind = StoredFile::Spot::NotOurs;
            return spot;
        }
        const QByteArray target = ++links <= kMaxLinkDepth ? linkTarget(fd) : QByteArray();
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray name = target.mid(slash + 1);
        if (name.isEmpty() || name == "." || name == "..") {
            spot.kind = StoredFile::Spot::Refused;
            return spot;
        }
        // The folders the link leads through are walked as any way is; the file is looked at again there.
        std::deque<Step> steps;
        prepend(steps, target.left(slash + 1), true);
        const bool absolute = target.startsWith('/');
        const Way there = walk(absolute ? openRoot() : spot.folder, absolute ? QStringLiteral("/") : folderOf(spot.shown),
                               std::move(steps), false, links);
        spot.linked = true;
        if (there.kind != Way::Ours) {
            spot.kind = there.kind == Way::NotOurs ? StoredFile::Spot::NotOurs
                : there.kind == Way::Refused      ? StoredFile::Spot::Refused
                                                  : StoredFile::Spot::Missing;
            spot.reason = there.reason;
            spot.folder.reset();
            return spot;
        }
        spot.folder = there.open;
        spot.name = name;
        spot.shown = joined(there.folder, name);
    }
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
    const Way way = followWay(folderOf(path_));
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
    const Spot spot = locate(way, nameOf(path_));
    switch (spot.kind) {
    case Spot::Missing:
        return state_;
    case Spot::Refused:
        refusal_ = path_ + QStringLiteral(": not a regular file; left as it is");
        return state_ = State::Refused;
    case Spot::NotOurs:
        refusal_ = spot.reason.isEmpty() ? notOursText(path_) : spot.reason;
        qWarning("%s", qPrintable(refusal_));
        return state_ = State::NotOurs;
    case Spot::Found:
        break;
    }
    known_ = true;
    device_ = spot.info.st_dev;
    inode_ = spot.info.st_ino;
    state_ = State::Damaged;

    Descriptor file(openForReading(spot.folder->fd(), spot.name));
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

bool StoredFile::keepAside(const Spot &spot, QString *error)
{
    const QString target = spot.shown;
    const QString changed = target + QStringLiteral(": changed since it was read; left as it is");
    if (!known_)
        return fail(error, changed);
    const int folder = spot.folder->fd();
    const QString name = QFile::decodeName(spot.name);
    // A copy of the same bytes is there already: the file needs no second one.
    Descriptor damaged(openForReading(folder, spot.name));
    struct stat own = {};
    const bool comparable = damaged.fd >= 0 && ::fstat(damaged.fd, &own) == 0;
    int highest = 0;
    for (const QByteArray &entry : entriesOf(folder)) {
        const int number = keptCopyNumber(QFile::decodeName(entry), name);
        if (number == 0)
            continue;
        highest = std::max(highest, number);
        struct stat copy = {};
        if (!isOurPlainFile(folder, entry, &copy))
            continue;
        if (copy.st_dev == device_ && copy.st_ino == inode_)
            return true;
        if (!comparable || copy.st_size != own.st_size)
            continue;
        Descriptor other(openForReading(folder, entry));
        if (other.fd >= 0 && sameBytes(damaged.fd, other.fd))
            return true;
    }

    for (int number = highest + 1; number <= highest + 100; ++number) {
        const QString to = keptCopyPath(target, number);
        const QByteArray toName = local(keptCopyPath(name, number));
        // A second name for the file: it stays in place until the new content replaces it, and an
        // earlier copy is never replaced. Where links are not had, it is moved without replacing.
        const bool linked = ::linkat(folder, spot.name.constData(), folder, toName.constData(), 0) == 0;
        const bool moved = !linked && errno != EEXIST
            && ::renameat2(folder, spot.name.constData(), folder, toName.constData(), RENAME_NOREPLACE) == 0;
        if (!linked && !moved && errno == EEXIST)
            continue;
        if (!linked && !moved)
            return fail(error, target + QStringLiteral(": cannot keep it as ") + to + QStringLiteral(": ") + systemError());
        // Only the file that was read goes aside; one that took its place since is nothing we know: it
        // is given back its name and neither kept nor written over.
        struct stat kept = {};
        if (::fstatat(folder, toName.constData(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || kept.st_dev != device_
            || kept.st_ino != inode_) {
            if (linked)
                ::unlinkat(folder, toName.constData(), 0);
            else
                ::renameat2(folder, toName.constData(), folder, spot.name.constData(), RENAME_NOREPLACE);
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
    const Way way = makeWay(folderOf(path_));
    if (way.kind != Way::Ours)
        return fail(error, way.reason);
    const Spot spot = locate(way, nameOf(path_));
    if (spot.kind == Spot::Refused)
        return fail(error, spot.reason.isEmpty() ? spot.shown + QStringLiteral(": not a regular file (or too many levels of links); left as it is")
                                                 : spot.reason);
    if (spot.kind == Spot::NotOurs)
        return fail(error, spot.reason.isEmpty() ? notOursText(path_) : spot.reason);
    if (!spot.folder)
        return fail(error, spot.reason.isEmpty() ? spot.shown + QStringLiteral(": the folder the link leads to is missing") : spot.reason);
    const QString finalPath = spot.shown;
    const int folder = spot.folder->fd();

    const bool replacing = spot.kind == Spot::Found;
    if (state_ == State::Damaged && replacing) {
        if (ifDamaged_ == IfDamaged::LeaveAlone)
            return fail(error, finalPath + QStringLiteral(": could not be read whole; left as it is"));
        if (!keepAside(spot, error))
            return false;
    }

    // The new file reads as the old one did, but its owner can always read it back (one of mode 000
    // would be kept aside again at every start); a new one takes what the umask leaves of rw for all.
    const mode_t mode = replacing ? ((spot.info.st_mode & 0777) | 0600) : 0666;
    QByteArray temporary;
    const int fd = createFileBeside(folder, QFile::decodeName(spot.name), mode, &temporary);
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
    if (ok && ::renameat(folder, temporary.constData(), folder, spot.name.constData()) != 0) {
        ok = false;
        reason = systemError();
    }
    if (!ok) {
        ::unlinkat(folder, temporary.constData(), 0);
        return fail(error, finalPath + QStringLiteral(": ") + reason);
    }
    state_ = State::Read;
    known_ = true;
    device_ = written.st_dev;
    inode_ = written.st_ino;
    removeSaveLeftovers(folder, QFile::decodeName(spot.name));
    if (!syncFolder(folder, &reason))
        return fail(error, finalPath + QStringLiteral(": written, but its folder did not reach the disk: ") + reason);
    return true;
}

} // namespace platform
