#include "platform/filelock.h"

#include "platform/storedfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {
bool ours(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}
} // namespace

FileLock::FileLock(std::shared_ptr<const OpenFolder> folder, const QString &name, const QString &path)
    : folder_(std::move(folder)), name_(QFile::encodeName(name)), shown_(QFile::encodeName(path))
{
}

FileLock::~FileLock()
{
    release();
}

FileLock::State FileLock::take()
{
    if (fd_ >= 0)
        return State::Ours;
    if (!folder_)
        return State::Unavailable;
    const int at = folder_->fd();
    const char *name = name_.constData();
    // A few rounds: each clears one thing left at the path or loses one race with another taker.
    for (int round = 0; round < 4; ++round) {
        struct stat found {};
        if (::fstatat(at, name, &found, AT_SYMLINK_NOFOLLOW) == 0 && !ours(found)) {
            removeStale(found);
            continue;
        }
        const int fd = ::openat(at, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A file of ours made read-only or unreadable: flock needs no access, so a living process may
            // hold it all the same. It is made ours to open again, never removed.
            const int error = errno;
            if (error == EACCES && ::fstatat(at, name, &found, AT_SYMLINK_NOFOLLOW) == 0 && ours(found)
                && ::fchmodat(at, name, 0600, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            std::fprintf(stderr, "lock: cannot open %s: %s\n", shown_.constData(), std::strerror(error));
            return State::Unavailable;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !ours(opened)) {
            ::close(fd);
            continue;
        }
        // A restrictive umask would leave the next taker a file it cannot open.
        if ((opened.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return State::Held;
            std::fprintf(stderr, "lock: cannot lock %s: %s\n", shown_.constData(), std::strerror(error));
            return State::Unavailable;
        }
        // A holder on its way out, or a taker that judged the file stale, may have removed it since it
        // was opened: only the file at the path counts.
        struct stat now {};
        if (::fstatat(at, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size())
            std::fprintf(stderr, "lock: cannot write %s\n", shown_.constData());
        fd_ = fd;
        identity_ = opened;
        return State::Ours;
    }
    std::fprintf(stderr, "lock: cannot take %s\n", shown_.constData());
    return State::Unavailable;
}

void FileLock::release()
{
    if (fd_ < 0)
        return;
    struct stat now {};
    if (::fstatat(folder_->fd(), name_.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == identity_.st_dev
        && now.st_ino == identity_.st_ino)
        ::unlinkat(folder_->fd(), name_.constData(), 0);
    ::close(fd_);
    fd_ = -1;
}

// Removes what lstat found, unless it was replaced meanwhile.
void FileLock::removeStale(const struct stat &found)
{
    const int at = folder_->fd();
    struct stat now {};
    if (::fstatat(at, name_.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != found.st_dev
        || now.st_ino != found.st_ino)
        return;
    const int removed = ::unlinkat(at, name_.constData(), S_ISDIR(now.st_mode) ? AT_REMOVEDIR : 0);
    if (removed != 0)
        std::fprintf(stderr, "lock: cannot remove %s: %s\n", shown_.constData(), std::strerror(errno));
}

} // namespace platform
