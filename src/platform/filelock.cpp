#include "platform/filelock.h"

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

FileLock::FileLock(const QString &path) : native_(QFile::encodeName(path)) {}

FileLock::~FileLock()
{
    release();
}

FileLock::State FileLock::take()
{
    if (fd_ >= 0)
        return State::Ours;
    // A few rounds: each clears one thing left at the path or loses one race with another taker.
    for (int round = 0; round < 4; ++round) {
        struct stat found {};
        if (::lstat(native_.constData(), &found) == 0 && !ours(found)) {
            removeStale(found);
            continue;
        }
        const int fd = ::open(native_.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A file of ours made read-only or unreadable: flock needs no access, so a living process may
            // hold it all the same. It is made ours to open again, never removed.
            const int error = errno;
            if (error == EACCES && ::lstat(native_.constData(), &found) == 0 && ours(found)
                && ::fchmodat(AT_FDCWD, native_.constData(), 0600, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            std::fprintf(stderr, "lock: cannot open %s: %s\n", native_.constData(), std::strerror(error));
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
            std::fprintf(stderr, "lock: cannot lock %s: %s\n", native_.constData(), std::strerror(error));
            return State::Unavailable;
        }
        // A holder on its way out, or a taker that judged the file stale, may have removed it since it
        // was opened: only the file at the path counts.
        struct stat now {};
        if (::stat(native_.constData(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), pid.size(), 0) != pid.size())
            std::fprintf(stderr, "lock: cannot write %s\n", native_.constData());
        fd_ = fd;
        identity_ = opened;
        return State::Ours;
    }
    std::fprintf(stderr, "lock: cannot take %s\n", native_.constData());
    return State::Unavailable;
}

void FileLock::release()
{
    if (fd_ < 0)
        return;
    struct stat now {};
    if (::lstat(native_.constData(), &now) == 0 && now.st_dev == identity_.st_dev && now.st_ino == identity_.st_ino)
        ::unlink(native_.constData());
    ::close(fd_);
    fd_ = -1;
}

// Removes what lstat found, unless it was replaced meanwhile.
void FileLock::removeStale(const struct stat &found)
{
    struct stat now {};
    if (::lstat(native_.constData(), &now) != 0 || now.st_dev != found.st_dev || now.st_ino != found.st_ino)
        return;
    const int removed = S_ISDIR(now.st_mode) ? ::rmdir(native_.constData()) : ::unlink(native_.constData());
    if (removed != 0)
        std::fprintf(stderr, "lock: cannot remove %s: %s\n", native_.constData(), std::strerror(errno));
}

} // namespace platform
