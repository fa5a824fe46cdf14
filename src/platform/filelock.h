#pragma once
#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/stat.h>

namespace platform {

// An exclusive kernel lock (flock) on a regular file of this user's, held until release() or the
// object's end. The kernel drops it when its holder ends, however that ends, so a hold never outlives
// its process, and a file left behind never makes anyone wait. Taking it never blocks. The descriptor
// is closed on exec: a program started from the holder never holds the lock.
//
// A regular file of this user's at the path is never removed by a taker (a living process may hold
// it, whatever its mode). Anything else there (a pipe, a folder, a link, another user's file) was put
// there by something else: it is removed without being opened, since opening a named pipe would block.
// Only inside the folder it was given, whatever is swapped on the way to that folder meanwhile.
class OpenFolder;

class FileLock
{
public:
    enum class State {
        Ours,
        Held,        // by a living process
        Unavailable, // no lock can be had at this path
    };

    // The lock file name in the open folder (see platform::Way); everything is done inside that folder.
    // path names it in messages.
    FileLock(std::shared_ptr<const OpenFolder> folder, const QString &name, const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock unless this object holds it already; the holder's process id is written into it
    // for the user who finds the file.
    State take();
    // Gives it up; the file goes first, so that no taker locks a file on its way out.
    void release();
    bool held() const { return fd_ >= 0; }

private:
    void removeStale(const struct stat &found);

    std::shared_ptr<const OpenFolder> folder_;
    QByteArray name_;
    QByteArray shown_;
    int fd_ = -1;
    struct stat identity_ {};
};

} // namespace platform
