#pragma once
// One file the program keeps at one path (the preferences, the recent-applications list, the desktop's
// recent-documents list): read whole within a bound, written whole, and never at the cost of what was
// there. Every rule about what may be read, replaced or moved lives here:
// - Only a regular file of the running user is read, written over or moved. A link is followed only
//   when it is the running user's (or root's) and leads to a file of the running user's; anything else
//   is another user's and left alone (reported on standard error).
// - Every folder on the way from the home folder (or, for a path outside it, from the root) to the file
//   is looked at before it is entered: a link there is followed only when it is the running user's (or
//   root's), and every step of where it leads is looked at in turn. Behind any other link nothing is
//   read, written, created or moved (see followWay). The way is walked with open folders, one step at
//   a time, and everything is then done inside the last one: a folder on the way swapped for a link
//   after it was looked at changes nothing.
// - What is no regular file (a pipe, a device, a folder, also behind a link) is neither read nor written.
// - A file that was there but was not read whole, or whose content its owner did not take, is kept
//   aside under a name of its own before the first write over it; each distinct file gets its own copy.
//   Only the file that was read is moved, never one that took its place since.
// - A write goes into ".<name>.parlomat-XXXXXX" beside the file, reaches the disk, is renamed over the
//   file, and the folder reaches the disk too. The new file keeps the old one's rights, and its owner
//   may always read and write it. Such files that cut-off saves left are removed after
//   each successful write.

#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/types.h>
#include <utility>

namespace platform {

// A folder held open (O_PATH) by the walk that reached it.
class OpenFolder
{
public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Where the folders of a path lead, each step from the home folder on looked at before it is taken. A
// ".." is taken in the folder reached so far, as the system takes it.
struct Way
{
    enum Kind {
        Ours,    // every step is there; each link on the way was followed
        Missing, // a step is not there (a plain folder that may be made, or where a link leads)
        NotOurs, // a link that is another user's, or leads to another user's folder
        Refused, // something that is no folder, a loop of links, a step that cannot be looked at
    } kind = Ours;
    QString folder;      // Ours: the folder, every link on the way followed
    QString step;        // otherwise: the step at fault (Missing: the first that is not there)
    bool linked = false; // Missing: the step is where a link leads, not ours to make
    QString reason;      // otherwise: why, for standard error
    std::shared_ptr<const OpenFolder> open; // Ours: the folder itself; do everything relative to it

    int fd() const { return open ? open->fd() : -1; }
};
Way followWay(const QString &folder);
// followWay, and the missing steps made one by one when no link leads to them.
Way makeWay(const QString &folder);

// A new file of our own in the open folder, named ".<name>.parlomat-XXXXXX" (six letters or digits), for
// content that is then renamed over name; opened for writing. -1 with errno set when none was made.
int createFileBeside(int folder, const QString &name, mode_t mode, QByteArray *created);

class StoredFile
{
public:
    enum class State {
        Unread,  // not read yet: a write replaces whatever regular file of ours stands there
        Missing, // nothing at the path (also a link of ours to nothing): a write loses nothing
        Read,    // the file's whole content was read (or the path holds what this object last wrote)
        Damaged, // a regular file of ours that was not read whole (no permission, over the bound, a read
                 // error), or whose content the owner did not take: kept aside before a write over it
        Refused, // no regular file (pipe, device, socket, folder, loop of links, also behind a link)
        NotOurs, // another user's file, or a link that is another user's or leads to another user's file
    };
    // What a write does over a damaged file: keep it aside first, or leave it as it is and fail (a file
    // shared with other programs, whose items must stay where those programs look for them).
    enum class IfDamaged { KeepAside, LeaveAlone };

    StoredFile(QString path, qint64 maxSize, IfDamaged ifDamaged = IfDamaged::KeepAside);

    // Reads the file afresh. Memory is taken by the file's own size, not by the bound.
    State read();
    State state() const { return state_; }
    // The content read; empty once taken.
    QByteArray takeContent() { return std::exchange(content_, QByteArray()); }
    // The owner did not take all of what was last read or written at the path: it is kept aside before
    // the next write over it. Nothing changes when nothing of ours was there.
    void markDamaged();

    // Puts content in place of the file (through links of ours: the link stays). The folders are
    // created when missing, unless a link leads there. False, with the reason in error when given,
    // when nothing was written: no regular file, not ours, a damaged file that cannot be kept aside (or
    // one that changed since it was read), the file read as refused or not ours, content larger than
    // maxSize (which no read takes), a folder on the way behind a link that is not followed, or a
    // failure of the system.
    bool write(const QByteArray &content, QString *error = nullptr);

    QString path() const { return path_; }
    qint64 maxSize() const { return maxSize_; }

    // Where kept copies of file go: "<file>.unreadable" for the first, "<file>.unreadable-<number>"
    // for later ones.
    static QString keptCopyPath(const QString &file, int number = 1);

private:
    struct Spot;
    static Spot locate(const Way &way, const QString &fileName);
    bool keepAside(const Spot &spot, QString *error);

    QString path_;
    qint64 maxSize_;
    IfDamaged ifDamaged_;
    State state_ = State::Unread;
    QByteArray content_;
    // Why the file read was refused or not ours.
    QString refusal_;
    // The file at the path last read or written: only it is ever moved aside.
    bool known_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace platform
