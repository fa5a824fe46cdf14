#include "platform/storedfile.h"

#include "platform/userfolders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A save writes into ".<name>.parlomat-XXXXXX" (six letters or digits) beside the file and renames it
// over the file at the end; a process killed in between leaves that file behind. The name is ours
// alone, so the sweep never takes a file the user keeps there (a "<name>.backup", say).
constexpr char kSaveMark[] = ".parlomat-";
constexpr int kSaveSuffix = 6;
// The longest name most file systems take, in bytes.
constexpr qsizetype kNameMax = 255;

// A file may have a name of the longest length itself: a name made from it is cut short where needed
// so that the whole fits, added bytes besides.
QByteArray cutToFit(const QByteArray &name, qsizetype added)
{
    return name.left(kNameMax - added);
}

QByteArray saveNamePrefix(const QByteArray &name)
{
    return '.' + cutToFit(name, 1 + qsizetype(sizeof kSaveMark - 1) + kSaveSuffix) + kSaveMark;
}

// A kept copy is "<file>.unreadable", then "<file>.unreadable-<number>" up to six digits; the file's
// name cut so that the longest of them fits, and alike for all of them.
constexpr char kKeptMark[] = ".unreadable";
constexpr int kKeptDigits = 6;

// The name cut short to at most limit bytes at the end of a letter (a letter with its accents, as the
// user sees one): a copy the user is to find keeps a name that is text where the file's was. Bytes that
// are no text count as letters of their own.
QByteArray cutAtLetter(const QByteArray &name, qsizetype limit)
{
    if (name.size() <= limit)
        return name;
    const QString text = pathText(name);
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, text);
    QByteArray cut;
    qsizetype from = 0;
    for (qsizetype next = letters.toNextBoundary(); next > from; next = letters.toNextBoundary()) {
        const QByteArray letter = pathBytes(text.mid(from, next - from));
        if (cut.size() + letter.size() > limit)
            break;
        cut += letter;
        from = next;
    }
    return cut;
}

QByteArray keptCopyBase(const QByteArray &name)
{
    return cutAtLetter(name, kNameMax - (qsizetype(sizeof kKeptMark - 1) + 1 + kKeptDigits)) + kKeptMark;
}

QByteArray keptCopyName(const QByteArray &name, int number)
{
    const QByteArray base = keptCopyBase(name);
    return number <= 1 ? base : base + '-' + QByteArray::number(number);
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSaveLeftover(const QByteArray &entry, const QByteArray &name)
{
    const QByteArray prefix = saveNamePrefix(name);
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

// Whether the two open files hold the same bytes, read only up to bound: files larger than that are
// never taken for the same (nor read whole).
bool sameBytes(int a, int b, qint64 bound)
{
    struct stat left = {}, right = {};
    if (::fstat(a, &left) != 0 || ::fstat(b, &right) != 0 || left.st_size != right.st_size || left.st_size > bound)
        return false;
    if (::lseek(a, 0, SEEK_SET) != 0 || ::lseek(b, 0, SEEK_SET) != 0)
        return false;
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray one(kChunk, Qt::Uninitialized), other(kChunk, Qt::Uninitialized);
    for (qint64 read = 0; read <= bound; read += kChunk) {
        const qint64 n = readUpTo(a, one.data(), kChunk);
        const qint64 m = readUpTo(b, other.data(), kChunk);
        if (n < 0 || n != m || std::memcmp(one.constData(), other.constData(), size_t(n)) != 0)
            return false;
        if (n < kChunk)
            return true;
    }
    // Grown past the bound while read.
    return false;
}

// The number of a kept copy of file by its name in the folder: 1 for "<file>.unreadable", n for
// "<file>.unreadable-<n>"; 0 for any other name.
int keptCopyNumber(const QByteArray &entry, const QByteArray &file)
{
    const QByteArray base = keptCopyBase(file);
    if (entry == base)
        return 1;
    if (!entry.startsWith(base + '-'))
        return 0;
    const QByteArrayView digits = QByteArrayView(entry).sliced(base.size() + 1);
    if (digits.isEmpty() || digits.size() > kKeptDigits || digits.front() == '0'
        || !std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = digits.toInt();
    return number >= 2 ? number : 0;
}

void removeSaveLeftovers(int folder, const QByteArray &name)
{
    for (const QByteArray &entry : entriesOf(folder)) {
        if (!isSaveLeftover(entry, name))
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

// A new file of our own beside name, for content that is then renamed over it; opened for writing.
// -1 with errno set when none was made.
int createFileBeside(int folder, const QByteArray &name, mode_t mode, QByteArray *created)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray prefix = saveNamePrefix(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *created = prefix;
        for (int i = 0; i < kSaveSuffix; ++i)
            *created += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::openat(folder, created->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

bool replaceBeside(int folder, const QByteArray &name, const QByteArray &content, const Rights &rights,
                   struct stat *written, QString *reason)
{
    QByteArray temporary;
    const int fd = createFileBeside(folder, name, rights.mode, &temporary);
    if (fd < 0) {
        *reason = QStringLiteral("cannot create a file beside it: ") + systemError();
        return false;
    }
    // A group the user may not give is left as the system gave it; the rights are set after it, as a
    // change of owner may clear some.
    if (rights.group != gid_t(-1))
        (void)::fchown(fd, uid_t(-1), rights.group);
    // The old content stays in place until the new one is whole and on disk; then one rename swaps them.
    bool ok = (!rights.exact || ::fchmod(fd, rights.mode) == 0) && writeAll(fd, content) && ::fsync(fd) == 0 && ::fstat(fd, written) == 0;
    *reason = ok ? QString() : systemError();
    if (::close(fd) != 0 && ok) {
        ok = false;
        *reason = systemError();
    }
    if (ok && ::renameat(folder, temporary.constData(), folder, name.constData()) != 0) {
        ok = false;
        *reason = systemError();
    }
    if (!ok)
        ::unlinkat(folder, temporary.constData(), 0);
    return ok;
}

StoredFile::StoredFile(QString path, qint64 maxSize, IfDamaged ifDamaged)
    : path_(std::move(path)), maxSize_(maxSize), ifDamaged_(ifDamaged)
{
}

QString StoredFile::keptCopyPath(const QString &file, int number)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return file.left(slash + 1) + QFile::decodeName(keptCopyName(local(file.mid(slash + 1)), number));
}

void sweepSaveLeftovers(const QStringList &files)
{
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        // Nothing is made on the way, and nothing is touched where the way is refused.
        const Way way = followWay(folderOf(file));
        if (way.kind == Way::Ours)
            removeSaveLeftovers(way.open->fd(), local(nameOf(file)));
    }
}

StoredFile::State StoredFile::read()
{
    content_.clear();
    known_ = false;
    state_ = State::Missing;
    refusal_.clear();
    told_ = false;
    if (path_.isEmpty())
        return state_;
    const Way way = followWay(folderOf(path_));
    switch (way.kind) {
    case Way::Missing:
        return state_;
    case Way::Refused:
    case Way::NotOurs:
        refuse(way.reason, way.told);
        return state_ = way.kind == Way::NotOurs ? State::NotOurs : State::Refused;
    case Way::Ours:
        break;
    }
    const Entry entry = findEntry(way, nameOf(path_));
    switch (entry.kind) {
    case Entry::Missing:
        return state_;
    case Entry::Refused:
    case Entry::NotOurs:
        // The walk said why.
        refuse(entry.reason, entry.told);
        return state_ = entry.kind == Entry::NotOurs ? State::NotOurs : State::Refused;
    case Entry::Found:
        break;
    }
    known_ = true;
    device_ = entry.info.st_dev;
    inode_ = entry.info.st_ino;
    state_ = State::Damaged;

    Descriptor file(openForReading(entry.folder->fd(), entry.name));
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

void StoredFile::refuse(const QString &reason, bool told)
{
    refusal_ = reason;
    told_ = told;
    if (!told)
        qWarning("%s", qPrintable(refusal_));
}

bool StoredFile::keepAside(const Entry &entry, QString *error)
{
    const QString target = entry.shown;
    const QString changed = target + QStringLiteral(": changed since it was read; left as it is");
    if (!known_)
        return fail(error, changed);
    const int folder = entry.folder->fd();
    // A copy of the same bytes is there already: the file needs no second one.
    Descriptor damaged(openForReading(folder, entry.name));
    int highest = 0;
    for (const QByteArray &entryName : entriesOf(folder)) {
        const int number = keptCopyNumber(entryName, entry.name);
        if (number == 0)
            continue;
        highest = std::max(highest, number);
        struct stat copy = {};
        if (!isOurPlainFile(folder, entryName, &copy))
            continue;
        if (copy.st_dev == device_ && copy.st_ino == inode_)
            return true;
        if (damaged.fd < 0)
            continue;
        Descriptor other(openForReading(folder, entryName));
        if (other.fd >= 0 && sameBytes(damaged.fd, other.fd, maxSize_))
            return true;
    }

    for (int number = highest + 1; number <= highest + 100; ++number) {
        const QString to = keptCopyPath(target, number);
        const QByteArray toName = keptCopyName(entry.name, number);
        // A second name for the file: it stays in place until the new content replaces it, and an
        // earlier copy is never replaced. Where links are not had, it is moved without replacing.
        const bool linked = ::linkat(folder, entry.name.constData(), folder, toName.constData(), 0) == 0;
        const bool moved = !linked && errno != EEXIST
            && ::renameat2(folder, entry.name.constData(), folder, toName.constData(), RENAME_NOREPLACE) == 0;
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
                ::renameat2(folder, toName.constData(), folder, entry.name.constData(), RENAME_NOREPLACE);
            return fail(error, changed);
        }
        qWarning("%s: kept as %s", qPrintable(target), qPrintable(to));
        return true;
    }
    return fail(error, target + QStringLiteral(": no free name to keep it under"));
}

bool StoredFile::write(const QByteArray &content, QString *error)
{
    QString reason;
    const bool written = writeWhole(content, &reason);
    // A failure that comes again unchanged (a folder that cannot be written) would be said at every
    // save: it is said once, until a save of the file succeeds. Saves of one file come from one thread,
    // but different files' from several.
    static QMutex mutex;
    static QHash<QString, QString> lastFailure;
    {
        const QMutexLocker locker(&mutex);
        if (written)
            lastFailure.remove(path_);
        else if (!reason.isEmpty() && std::exchange(lastFailure[path_], reason) == reason)
            reason.clear();
    }
    if (error)
        *error = reason;
    return written;
}

bool StoredFile::writeWhole(const QByteArray &content, QString *error)
{
    if (path_.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // What the next read would refuse is never written.
    if (content.size() > maxSize_)
        return fail(error, path_ + QStringLiteral(": larger than the file may be; left as it is"));
    // A reason said once on standard error is not said again at every save.
    const auto refused = [error](const QString &reason, bool told) { return fail(error, told ? QString() : reason); };
    if (state_ == State::Refused || state_ == State::NotOurs)
        return refused(refusal_, told_);
    // Our own folders are made when missing; a link leads somewhere that is not ours to build.
    const Way way = makeWay(folderOf(path_));
    if (way.kind != Way::Ours)
        return refused(way.reason, way.told);
    const Entry entry = findEntry(way, nameOf(path_));
    // No regular file, another user's, or where a link leads to a missing folder: the walk said why.
    if (entry.kind == Entry::Refused || entry.kind == Entry::NotOurs || !entry.folder)
        return refused(entry.reason, entry.told);
    const QString finalPath = entry.shown;
    const int folder = entry.folder->fd();

    const bool replacing = entry.kind == Entry::Found;
    if (state_ == State::Damaged && replacing) {
        if (ifDamaged_ == IfDamaged::LeaveAlone)
            return fail(error, finalPath + QStringLiteral(": could not be read whole; left as it is"));
        if (!keepAside(entry, error))
            return false;
    }

    // The new file reads as the old one did, with its group, but its owner can always read it back (one
    // of mode 000 would be kept aside again at every start); a new one takes what the umask leaves of rw
    // for all.
    Rights rights;
    if (replacing)
        rights = {(entry.info.st_mode & 0777) | 0600, true, entry.info.st_gid};
    struct stat written = {};
    QString reason;
    if (!replaceBeside(folder, entry.name, content, rights, &written, &reason))
        return fail(error, finalPath + QStringLiteral(": ") + reason);
    state_ = State::Read;
    known_ = true;
    device_ = written.st_dev;
    inode_ = written.st_ino;
    removeSaveLeftovers(folder, entry.name);
    if (!syncFolder(folder, &reason))
        return fail(error, finalPath + QStringLiteral(": written, but its folder did not reach the disk: ") + reason);
    return true;
}

} // namespace platform
