#pragma once
// One file the program keeps at one path (the preferences, the recent-applications list, the desktop's
// recent-documents list): read whole within a bound, written whole, and never at the cost of what was
// there. Every rule about what may be read, replaced or moved lives here:
// - Only a regular file of the running user is read, written over or moved. A link is followed only
//   when it is the running user's (or root's) and leads to a file of the running user's; anything else
//   is another user's and left alone (said once on standard error).
// - The way to the file, and the file's own links, are walked and judged as platform/way.h says; behind
//   a link or in a folder refused there nothing is read, written, created or moved.
// - What is no regular file (a pipe, a device, a folder, also behind a link) is neither read nor written.
// - A file that was there but was not read whole, or whose content its owner did not take, is kept
//   aside under a name of its own before the first write over it; each distinct file gets its own copy
//   (files are compared only up to the read bound: a larger one always gets a copy of its own).
//   Only the file that was read is moved, never one that took its place since.
// - A write goes into ".<name>.parlomat-XXXXXX" beside the file, reaches the disk, is renamed over the
//   file, and the folder reaches the disk too. The new file keeps the old one's rights and group, and
//   its owner may always read and write it. Such files that cut-off saves left are removed after
//   each successful write, and at start (sweepSaveLeftovers).

#include "platform/way.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>
#include <utility>

namespace platform {

// The rights of a new file: mode as it stands (exact) or as the umask leaves it, and a group where the
// user may give it (-1: the one the system gives).
struct Rights
{
    mode_t mode = 0666;
    bool exact = false;
    gid_t group = gid_t(-1);
};

// Puts content in place of name in the open folder: it goes into a new file of our own beside it
// (".<name>.parlomat-XXXXXX", the name cut short to fit the file system's limit), reaches the disk, and
// is renamed over name. False, with the reason, when name was left as it was; written: the new file.
bool replaceBeside(int folder, const QByteArray &name, const QByteArray &content, const Rights &rights,
                   struct stat *written, QString *reason);

// Removes what saves of the files cut off by a kill left beside them (".<name>.parlomat-XXXXXX"): only
// such names, only regular files of the running user's, only where the way is ours. For a program that
// holds the lock of those files, before it writes any of them.
void sweepSaveLeftovers(const QStringList &files);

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
    // Why the file was refused or not ours has been said on standard error once for the whole
    // program: callers need not say it again.
    bool told() const { return told_; }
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
    // failure of the system. error stays empty when the reason was already said on standard error, or
    // when it is the one the last save of the path failed for (it is given again once a save succeeds).
    bool write(const QByteArray &content, QString *error = nullptr);

    QString path() const { return path_; }
    qint64 maxSize() const { return maxSize_; }

    // Where kept copies of file go: "<file>.unreadable" for the first, "<file>.unreadable-<number>"
    // for later ones; a name too long for that is cut short at the end of a letter, so that a name
    // that is text stays text.
    static QString keptCopyPath(const QString &file, int number = 1);

private:
    bool writeWhole(const QByteArray &content, QString *error);
    bool keepAside(const Entry &entry, QString *error);
    // Remembers why the file was refused and says it, unless that was said already.
    void refuse(const QString &reason, bool told);

    QString path_;
    qint64 maxSize_;
    IfDamaged ifDamaged_;
    State state_ = State::Unread;
    QByteArray content_;
    // Why the file read was refused or not ours.
    QString refusal_;
    bool told_ = false; // refusal_ was said on standard error
    // The file at the path last read or written: only it is ever moved aside.
    bool known_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace platform
