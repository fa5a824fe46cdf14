#pragma once
// The way to the program's files, walked with open folders one step at a time, and the one rule about
// which links and folders on it are taken:
// - The way is judged from the home folder itself on (what lies above it is the system's), or from the
//   root for a path elsewhere. A home that is not there is judged from the nearest folder above it
//   that is.
// - The path is walked as the bytes it stands for (platform::pathBytes): a home whose name is no UTF-8
//   text is the folder the environment names.
// - A link is followed only when it is the running user's or root's; every step of where it leads is
//   judged in turn. Another user's link is never followed.
// - Run as root, a folder that belongs to another user (a home reached through `sudo -E`, say) is not
//   entered: root must leave nothing of its own in it. Said once on standard error.
// - A user who finds a folder or file of root's under the home folder (left by an earlier run as root)
//   is told once how to take it back.
// - Every refusal (NotOurs, Refused, and a link that leads to a missing folder) is said on standard
//   error once for the whole program, by the walk: told is then set, and callers say nothing more.
// Everything is then done inside the folder reached (openat and friends): a folder on the way swapped
// for a link after it was looked at changes nothing.

#include <QByteArray>
#include <QString>

#include <memory>
#include <sys/stat.h>
#include <sys/types.h>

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

// Where the folders of a path lead. A ".." is taken in the folder reached so far, as the system takes it.
struct Way
{
    enum Kind {
        Ours,    // every step is there; each link on the way was followed
        Missing, // a step is not there (a plain folder that may be made, or where a link leads)
        NotOurs, // a link that is another user's, or (for root) another user's folder
        Refused, // something that is no folder, a loop of links, a step that cannot be looked at
    } kind = Ours;
    QString folder;    // Ours: the folder, every link on the way followed
    QString reason;    // otherwise: why, for standard error
    bool told = false; // the reason was already said on standard error: not again
    std::shared_ptr<const OpenFolder> open; // Ours: the folder itself; do everything relative to it
};
Way followWay(const QString &folder);
// followWay, and the missing steps made one by one when no link leads to them.
Way makeWay(const QString &folder);

// What a name in a folder reached by a walk stands for, its own links followed under the same rule.
struct Entry
{
    enum Kind {
        Missing, // nothing there (also where a link of ours leads): folder is where it would be made,
                 // or null when the folder a link leads to is missing
        Found,   // a regular file of the running user's
        Refused, // no regular file, a loop of links, a link that cannot be read
        NotOurs, // another user's file, another user's link, or (for root) in another user's folder
    } kind = Missing;
    std::shared_ptr<const OpenFolder> folder; // the folder that holds it
    QByteArray name;                          // its name there
    QString shown;                            // its path, every link followed
    QString reason;                           // why, when it is not Found or Missing in a folder
    bool told = false;                        // the reason was already said on standard error
    struct stat info = {};                    // Found, Refused, NotOurs: what was looked at
};
Entry findEntry(const Way &way, const QString &name);

} // namespace platform
