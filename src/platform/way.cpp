#include "platform/way.h"

#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Deep enough for any real chain of links; a loop ends here too.
constexpr int kMaxLinks = 40;

using Held = std::shared_ptr<const OpenFolder>;

Held hold(int fd)
{
    return fd >= 0 ? std::make_shared<const OpenFolder>(fd) : Held();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Another user's link may lead anywhere; root's was put there by the one who may put anything anywhere.
bool mayFollow(const struct stat &link)
{
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

// Root may enter only root's folders: whatever it makes in a user's folder, the user cannot change.
bool rootInOthersFolder(const struct stat &folder)
{
    return ::geteuid() == 0 && folder.st_uid != 0;
}

// What a link says, read from the link itself (opened with O_PATH | O_NOFOLLOW). Empty, with errno
// set, when it cannot be read.
QByteArray linkTarget(int fd)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(fd, "", target.data(), size_t(target.size()));
    if (n < 0)
        return {};
    if (n == 0 || n >= target.size()) {
        errno = ENAMETOOLONG;
        return {};
    }
    target.truncate(n);
    return target;
}

// A name shown for a step: the folder's path and the name, with ".." taken off as text (for the
// messages only; the walk itself takes ".." in the folder reached).
QString joined(const QString &folder, const QByteArray &name)
{
    if (name == "..")
        return QDir::cleanPath(folder + QStringLiteral("/.."));
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + pathText(name);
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

// Says a refusal once for the whole program: it would otherwise come again at every save.
void tell(const QString &reason, bool &told, const QString &key = {})
{
    sayOnce(key.isEmpty() ? reason : key, reason);
    told = true;
}

Way stop(Way::Kind kind, const QString &step, const QString &reason)
{
    Way way;
    way.kind = kind;
    way.reason = step + QStringLiteral(": ") + reason;
    if (kind != Way::Missing)
        tell(way.reason, way.told);
    return way;
}

// The home as the environment names it, without "." steps or a slash at its end; empty for none.
QByteArray homeBytes()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/'))
        return {};
    // Latin-1 keeps every byte as one letter: the cleaned path is the same bytes again.
    return QDir::cleanPath(QString::fromLatin1(home)).toLatin1();
}

// The home folder, below which root's things are named to the user; empty when it is the root.
QString homeBelowRoot()
{
    const QByteArray home = homeBytes();
    return home != "/" ? pathText(home) : QString();
}

struct Walk
{
    bool make = false;
    QString home;  // what lies below it is the user's own: root's things there are named
    int links = 0; // followed so far, over the whole way
    bool named = false;
};

// A folder or file of root's below the home folder, for a user: the topmost one is named, with the
// command that gives it back.
void nameRootsThing(Walk &walk, const struct stat &info, const QString &step)
{
    if (walk.named || ::geteuid() == 0 || info.st_uid != 0 || walk.home.isEmpty()
        || !step.startsWith(walk.home + QLatin1Char('/')))
        return;
    walk.named = true;
    sayOnce(QStringLiteral("root:") + step,
            step + QStringLiteral(": belongs to root (left by a run as root); nothing of this program's is stored "
                                  "there. Give it back with: sudo chown -R \"$USER\": ")
                + shellQuote(step));
}

// The walk itself: from the open folder at, one step at a time, each opened without following a link
// and looked at on what was opened. With entry, the last step is the entry looked for, no folder.
Way walk(Held at, QString shown, std::deque<Step> steps, Walk &walk, Entry *entry)
{
    while (!steps.empty()) {
        const Step next = steps.front();
        steps.pop_front();
        const bool last = entry && steps.empty();
        const QString step = joined(shown, next.name);
        const char *name = next.name.constData();
        int fd = ::openat(at->fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && walk.make && !next.linked && !last) {
            if (::mkdirat(at->fd(), name, 0777) != 0 && errno != EEXIST)
                return stop(Way::Refused, step, QStringLiteral("cannot create the folder: ") + systemError());
            fd = ::openat(at->fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            if (errno != ENOENT)
                return stop(Way::Refused, step, systemError());
            if (last) {
                // Nothing there yet: it would be made in the folder reached.
                entry->kind = Entry::Missing;
                entry->name = next.name;
                entry->shown = step;
                Way way;
                way.folder = shown;
                way.open = std::move(at);
                return way;
            }
            Way way = stop(Way::Missing, step,
                           next.linked ? QStringLiteral("the folder the link leads to is missing; nothing is stored there")
                                       : QStringLiteral("missing"));
            // Where a link leads, nothing is ever made: a refusal, as the others.
            if (next.linked)
                tell(way.reason, way.told);
            return way;
        }
        Held opened = hold(fd);
        struct stat info = {};
        if (::fstat(fd, &info) != 0)
            return stop(Way::Refused, step, systemError());
        if (S_ISLNK(info.st_mode)) {
            if (!mayFollow(info))
                return stop(Way::NotOurs, step, QStringLiteral("a link that is another user's; nothing is read or stored behind it"));
            if (++walk.links > kMaxLinks)
                return stop(Way::Refused, step, QStringLiteral("too many levels of links; nothing is stored there"));
            const QByteArray target = linkTarget(fd);
            if (target.isEmpty())
                return stop(Way::Refused, step, QStringLiteral("the link cannot be read (") + systemError()
                                                    + QStringLiteral("); nothing is stored there"));
            // Where the link leads is walked as any way is, from the folder that holds the link; its last
            // step is the entry now.
            prepend(steps, target, true);
            if (target.startsWith('/')) {
                at = hold(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                shown = QStringLiteral("/");
                if (!at)
                    return stop(Way::Refused, step, systemError());
            }
            continue;
        }
        if (last) {
            entry->kind = !S_ISREG(info.st_mode) ? Entry::Refused
                : info.st_uid != ::geteuid()     ? Entry::NotOurs
                                                 : Entry::Found;
            entry->name = next.name;
            entry->shown = step;
            entry->info = info;
            if (entry->kind != Entry::Found) {
                entry->reason = step
                    + (entry->kind == Entry::Refused ? QStringLiteral(": not a regular file; left as it is")
                                                     : QStringLiteral(": another user's file; left alone"));
                tell(entry->reason, entry->told);
            }
            nameRootsThing(walk, info, step);
            Way way;
            way.folder = shown;
            way.open = std::move(at);
            return way;
        }
        if (!S_ISDIR(info.st_mode))
            return stop(Way::Refused, step, QStringLiteral("not a folder; nothing is stored there"));
        if (rootInOthersFolder(info)) {
            Way way;
            way.kind = Way::NotOurs;
            way.reason = step + QStringLiteral(": another user's folder; run as root, the program stores nothing there "
                                               "(its lists are kept in memory until it ends)");
            // One line for all the folders refused: they are all the same user's home, as a rule.
            tell(way.reason, way.told, QStringLiteral("root in another user's folder"));
            return way;
        }
        nameRootsThing(walk, info, step);
        at = std::move(opened);
        shown = step;
    }
    if (entry) {
        // A link to "." or "/": a folder, no file.
        entry->kind = Entry::Refused;
        entry->shown = shown;
        entry->reason = shown + QStringLiteral(": not a regular file; left as it is");
        tell(entry->reason, entry->told);
    }
    Way way;
    way.folder = shown;
    way.open = std::move(at);
    return way;
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}


Way walkFromStart(const QString &folder, bool make)
{
    QString absolute = folder;
    if (!QDir::isAbsolutePath(absolute))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;
    const QByteArray path = pathBytes(absolute);
    const QByteArray home = homeBytes();
    // What lies above the home folder is the system's: the way is judged from the home folder itself
    // on, or from the root for a folder elsewhere. A home that is not there (yet) is judged from the
    // nearest folder above it that is: root makes nothing in a missing home inside a user's folder.
    QByteArray start = "/";
    if (!home.isEmpty() && home != start && (path == home || path.startsWith(home + '/'))) {
        QByteArray judged = home;
        struct stat info = {};
        while (judged != "/" && ::lstat(judged.constData(), &info) != 0 && errno == ENOENT)
            judged = parentOf(judged);
        start = parentOf(judged);
    }
    const QString shown = pathText(start);
    Held at = hold(::open(start.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at)
        return stop(Way::Refused, shown, systemError());
    std::deque<Step> steps;
    prepend(steps, path.mid(start.size()), false);
    Walk state;
    state.make = make;
    state.home = homeBelowRoot();
    return walk(std::move(at), shown, std::move(steps), state, nullptr);
}

} // namespace

OpenFolder::~OpenFolder()
{
    ::close(fd_);
}

Way followWay(const QString &folder)
{
    return walkFromStart(folder, false);
}

Way makeWay(const QString &folder)
{
    return walkFromStart(folder, true);
}

Entry findEntry(const Way &way, const QString &name)
{
    Entry entry;
    entry.name = QFile::encodeName(name);
    entry.shown = joined(way.folder, entry.name);
    if (!way.open) {
        entry.kind = Entry::Refused;
        return entry;
    }
    Walk state;
    state.home = homeBelowRoot();
    const Way there = walk(way.open, way.folder, {{entry.name, false}}, state, &entry);
    entry.folder = there.open;
    switch (there.kind) {
    case Way::Ours:
        break;
    case Way::Missing:
        // The folder a link of the file's leads to is not there: nothing of ours may be made there.
        entry.kind = Entry::Missing;
        entry.folder.reset();
        break;
    case Way::NotOurs:
        entry.kind = Entry::NotOurs;
        break;
    case Way::Refused:
        entry.kind = Entry::Refused;
        break;
    }
    if (there.kind != Way::Ours) {
        entry.reason = there.reason;
        entry.told = there.told;
    }
    return entry;
}

} // namespace platform
