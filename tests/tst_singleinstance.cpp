#include "identity.h"
#include "app/app.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/launchcommand.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "mainwindow/window1_launch.h"
#include "platform/bundles.h"
#include "platform/endsignals.h"
#include "platform/shell.h"
#include "platform/sleep.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "prefs/recentlist.h"
#include "support/fakedialogs.h"
#include "support/filekinds.h"
#include "support/filetree.h"
#include "support/childprocess.h"
#include "support/handoff.h"
#include "support/ordinaryuser.h"
#include "support/peakmemory.h"
#include "ui/searchfield.h"
#include "ui/window.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QLocalSocket>
#include <QProcess>
#include <QSocketNotifier>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <glib.h>

#include <cerrno>
#include <grp.h>
#include <optional>
#include <thread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What this process has allocated and not freed, in bytes: what it holds, not what its allocator keeps
// around (AddressSanitizer keeps freed memory resident a long while).
qint64 heldBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = ::mallinfo2();
    return qint64(heap.uordblks + heap.hblkhd);
#endif
}

// A client that connects and writes without waiting, as a hostile or stuck caller would; the socket is
// its own, so nothing it sends is held by this process.
class RawClient
{
public:
    RawClient() = default;
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;
    ~RawClient() { close(); }

    // True once connected; false while the server's backlog is full (try again later).
    bool connectTo(const QString &name)
    {
        close();
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), path.size());
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            return true;
        close();
        return false;
    }
    bool connected() const { return fd_ >= 0; }

    // Writes as much of bytes from offset on as the socket takes now; false once the peer closed it.
    bool push(const QByteArray &bytes, qsizetype &offset)
    {
        while (offset < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + offset, bytes.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            offset += n;
        }
        return true;
    }

    // The server has sent something that is not read yet.
    bool hasByte() const
    {
        char c;
        return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }

    // The server has closed its end.
    bool closedByPeer() const
    {
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

QByteArray lengthOf(quint32 length)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes;
}

// Sends bytes and waits a moment for the answer, as a start does.
QByteArray exchange(const QString &name, const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(60000))
        return {};
    socket.write(bytes);
    socket.waitForBytesWritten(60000);
    socket.waitForReadyRead(60000);
    return socket.readAll();
}

// A socket bound and listening at name that never accepts: connections wait in its backlog.
int muteListener(const QString &name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    std::memcpy(address.sun_path, path.constData(), path.size());
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// How many connections to the socket at path are open at the other end: waiting to be accepted (a
// start that connected, however busy or stopped the listener) or accepted and not yet closed.
int connectionsAt(const QString &path)
{
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    int count = 0;
    // Num RefCount Protocol Flags Type St Inode Path; a listener's flags hold 0x10000.
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && fields.mid(7).join(' ') == name && (fields.at(3).toUInt(nullptr, 16) & 0x10000) == 0)
            ++count;
    }
    return count;
}

// Whether the process is gone (or ended and not yet reaped).
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < 2 || state >= line.size() || line.at(state) == 'Z' || line.at(state) == 'X';
}

// QtTest's arguments for one shard of the tests ("--shard K/N" among this program's arguments): the
// rows of every test function (a function without rows as one), in the order QtTest lists them, are
// dealt out to N shards in turn, and shard K runs its own as function:row. So a long function's rows
// are spread out, and a function or row added later lands in one shard. The other arguments are passed
// on as they stand. Empty when the shard holds nothing: QtTest would run everything.
QStringList shardArguments(int argc, char **argv)
{
    QStringList arguments;
    int shard = -1, shards = 0;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--shard") == 0 && i + 1 < argc) {
            const QList<QByteArray> parts = QByteArray(argv[++i]).split('/');
            shard = parts.value(0).toInt();
            shards = parts.size() == 2 ? parts.value(1).toInt() : 0;
            if (shards <= 0 || shard < 0 || shard >= shards) {
                std::fprintf(stderr, "--shard K/N with 0 <= K < N, not %s\n", argv[i]);
                std::exit(2);
            }
            continue;
        }
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (shards == 0)
        return arguments;
    // "<class> <function>" or "<class> <function> <row>", a line each.
    QProcess listing;
    listing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listing.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-datatags")});
    if (!listing.waitForFinished(120000) || listing.exitStatus() != QProcess::NormalExit || listing.exitCode() != 0) {
        std::fprintf(stderr, "the tests could not be listed\n");
        std::exit(2);
    }
    int place = 0, chosen = 0;
    for (const QByteArray &line : listing.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2)
            continue;
        const QByteArray row = line.mid(words.at(0).size() + words.at(1).size() + 2);
        if (place++ % shards == shard)
            arguments.insert(1 + chosen++, QString::fromLatin1(words.size() > 2 ? words.at(1) + ':' + row : words.at(1)));
    }
    if (chosen == 0)
        std::fprintf(stderr, "shard %d/%d holds no test\n", shard, shards);
    return chosen > 0 ? arguments : QStringList();
}

// How a child process of this test starts: as nobody when asked, under a umask of its own (-1: this
// process's), in a current folder of its own (empty: this process's), its standard error kept for the
// test or passed on.
struct ChildSetup
{
    bool asNobody = false;
    int umask = -1;
    int uid = -1; // as root: this user, in nobody's group
    QString folder = {}; // its current folder (empty: this process's)
    bool keepErrors = false; // its standard error is kept for the test, not shown
    bool hangUpIgnored = false; // as nohup starts it
    bool noProc = false; // in a mount namespace of its own where /proc shows none of its open files
    bool decoyProc = false; // there /proc/<pid>/fd/<n> are empty folders of root's instead (with noProc)
};

// Covers this process's /proc/<pid>/fd in a mount namespace of its own (a child's, before exec: the
// process id stays), so nothing of it reaches others. The rest of /proc stays for the sanitizers.
// decoys: the cover holds a folder at each descriptor's name, where none of them leads.
bool hideProc(bool decoys = false)
{
    char fds[64];
    std::snprintf(fds, sizeof fds, "/proc/%d/fd", int(::getpid()));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("none", fds, "tmpfs", 0, nullptr) != 0)
        return false;
    for (int fd = 0; decoys && fd < 256; ++fd) {
        char decoy[80];
        std::snprintf(decoy, sizeof decoy, "%s/%d", fds, fd);
        if (::mkdir(decoy, 0700) != 0)
            return false;
    }
    return true;
}

// Whether a child can be started so here (root, and mount namespaces allowed).
bool canHideProc()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(hideProc() && ::access("/proc/self/fd/0", F_OK) != 0 ? 0 : 1);
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Every child of this test ends with it, also when the test is killed.
void prepare(QProcess &process, ChildSetup setup)
{
    process.setProcessChannelMode(setup.keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    if (!setup.folder.isEmpty())
        process.setWorkingDirectory(setup.folder);
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([setup, parent] {
        if (setup.noProc && !hideProc(setup.decoyProc))
            ::_exit(98);
        if (setup.hangUpIgnored)
            ::signal(SIGHUP, SIG_IGN);
        if (setup.umask >= 0)
            ::umask(mode_t(setup.umask));
        if (setup.asNobody && !testsupport::becomeOrdinaryUser())
            ::_exit(99);
        if (setup.uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(uid_t(setup.uid)) != 0))
            ::_exit(99);
        // Last: a change of user clears it.
        if (!testsupport::endWithParent(parent))
            ::_exit(97);
    });
}

struct Child
{
    int status = -1;
    QByteArray output;
};

// This test program in a child mode, to its end.
Child startChild(const QStringList &arguments, ChildSetup setup = {}, int guardMs = 120000,
                 const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    prepare(process, setup);
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    Child child;
    if (!process.waitForFinished(guardMs)) {
        process.kill();
        process.waitForFinished();
        child.output = "<did not end>";
        return child;
    }
    child.status = process.exitCode();
    child.output = process.readAllStandardOutput();
    return child;
}

// A home of its own for programs started as the user starts them: the folders of the stored files, two
// runtime folders and application bundles, under /tmp so that an unprivileged program reaches them.
class Home
{
public:
    Home() : dir_(QDir::tempPath() + QStringLiteral("/parlomat-home-XXXXXX"))
    {
        for (const char *folder : {"config", "data", "cache", "run-a", "run-b", "apps", "tmp"})
            QDir().mkpath(path(QLatin1String(folder)));
        for (const char *folder : {"run-a", "run-b"})
            ::chmod(QFile::encodeName(path(QLatin1String(folder))).constData(), 0700);
    }
    bool isValid() const { return dir_.isValid(); }
    QString path(const QString &inside = QString()) const { return inside.isEmpty() ? dir_.path() : dir_.filePath(inside); }
    // A folder of this home whose path is too long for a socket address anywhere under it, holding a
    // temporary folder and a runtime folder.
    QString deep() const
    {
        const QString deep = path(QString(120, QLatin1Char('d')));
        for (const char *folder : {"tmp", "run-a"})
            QDir().mkpath(deep + QLatin1Char('/') + QLatin1String(folder));
        ::chmod(QFile::encodeName(deep + QStringLiteral("/run-a")).constData(), 0700);
        return deep;
    }
    // As a session starts the program whose home, temporary folder and runtime folder are all in deep();
    // the stored files are where environment() has them.
    QProcessEnvironment deepEnvironment() const
    {
        const QString deep = this->deep();
        QProcessEnvironment environment = this->environment(QString());
        environment.remove(QStringLiteral("XDG_CACHE_HOME"));
        environment.insert(QStringLiteral("HOME"), deep);
        environment.insert(QStringLiteral("TMPDIR"), deep + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), deep + QStringLiteral("/run-a"));
        return environment;
    }
    QString bundle(const QString &name) const
    {
        const QString bundle = path(QStringLiteral("apps/") + name + QStringLiteral(".app"));
        QDir().mkpath(bundle + QStringLiteral("/Contents"));
        return bundle;
    }
    // As a session with the runtime folder given (a folder of this home) starts the program; none
    // when empty.
    QProcessEnvironment environment(const QString &runtime) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        if (runtime.isEmpty())
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(runtime));
        return environment;
    }
    // As a session that names no XDG folder starts the program: the defaults under this home, the
    // temporary folder one of this home's.
    QProcessEnvironment bareEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), path());
        for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.remove(QLatin1String(variable));
        environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        return environment;
    }
    // data: the data folder, a folder of this home.
    QString ownFolder(const QString &data = QStringLiteral("data")) const
    {
        return path(data + QLatin1Char('/') + QLatin1String(identity::kBundleIdentifier));
    }
    QString configFolder() const { return path(QStringLiteral("config/") + QLatin1String(identity::kBundleIdentifier)); }
    // The desktop's recent list: the running program notes each application it takes there.
    QByteArray desktopRecent() const
    {
        QFile f(path(QStringLiteral("data/recently-used.xbel")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the desktop's list with count items of another program at once, as text: GLib would
    // take its time adding them one by one.
    void writeDesktopList(int count) const
    {
        GBookmarkFile *one = g_bookmark_file_new();
        g_bookmark_file_add_application(one, "file:///home/u/notes%20%23.txt", "Text Editor", "gedit %u");
        g_bookmark_file_set_mime_type(one, "file:///home/u/notes%20%23.txt", "text/plain");
        gsize length = 0;
        gchar *data = g_bookmark_file_to_data(one, &length, nullptr);
        const QByteArray text(data, qsizetype(length));
        g_free(data);
        g_bookmark_file_free(one);
        const qsizetype begin = text.indexOf("<bookmark ");
        const qsizetype end = text.indexOf("</bookmark>") + qsizetype(sizeof "</bookmark>") - 1;
        const QByteArray item = text.mid(begin, end - begin);
        QByteArray list = text.left(begin);
        list.reserve(text.size() + count * (item.size() + 8));
        for (int i = 0; i < count; ++i)
            list += QByteArray(item).replace("%23", QByteArray::number(i)) + "\n";
        list += text.mid(end);
        QFile file(path(QStringLiteral("data/recently-used.xbel")));
        if (file.open(QIODevice::WriteOnly))
            file.write(list);
    }
    struct DesktopList
    {
        bool read = false;
        int size = 0;
        QStringList ours; // the paths this program registered
    };
    DesktopList desktopList(const QString &data = QStringLiteral("data")) const
    {
        DesktopList list;
        GBookmarkFile *bookmarks = g_bookmark_file_new();
        list.read = g_bookmark_file_load_from_file(
            bookmarks, QFile::encodeName(path(data + QStringLiteral("/recently-used.xbel"))).constData(), nullptr);
        gsize count = 0;
        gchar **uris = g_bookmark_file_get_uris(bookmarks, &count);
        list.size = int(count);
        for (gsize i = 0; i < count; ++i)
            if (g_bookmark_file_has_application(bookmarks, uris[i], identity::kApplicationName, nullptr))
                list.ours << QUrl::fromEncoded(QByteArray(uris[i])).toLocalFile();
        g_strfreev(uris);
        g_bookmark_file_free(bookmarks);
        return list;
    }
    // The recent-applications list as stored, newest first.
    QStringList recent(const QString &data = QStringLiteral("data")) const
    {
        const auto content = OW_Sandbox_Kit::JSONItemFromFile(ownFolder(data) + QStringLiteral("/OWRecentItems.json"));
        return content ? OWRecentItems::pathsFromJson(*content) : QStringList();
    }
    // A running program has said where it listens, beside the recent list or beside the preferences.
    bool listening() const
    {
        return QFileInfo::exists(ownFolder() + QStringLiteral("/instance.address"))
            || QFileInfo::exists(configFolder() + QStringLiteral("/instance.address"));
    }

private:
    QTemporaryDir dir_;
};

// A start of the whole program, as the user makes it (see runProgram).
class Program
{
public:
    Program(const QProcessEnvironment &environment, const QStringList &arguments, ChildSetup setup = {})
    {
        prepare(process_, setup);
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--run")} + arguments);
    }
    // With arguments given as shell words, for bytes that are no text.
    Program(const QProcessEnvironment &environment, const QString &shellWords, ChildSetup setup = {})
    {
        prepare(process_, setup);
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" --run ") + shellWords,
                                                   QCoreApplication::applicationFilePath()});
    }
    // With variables given as bytes, which may be no text (a home named in Latin-1), over environment.
    Program(const QProcessEnvironment &environment, const QList<std::pair<QByteArray, QByteArray>> &variables,
            const QStringList &arguments, ChildSetup setup = {})
    {
        prepare(process_, setup);
        process_.setProcessEnvironment(environment);
        QString script;
        for (const auto &[name, value] : variables) {
            QString octal;
            for (const char c : value)
                octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
            script += QString::fromLatin1(name) + QStringLiteral("=\"$(printf '") + octal + QStringLiteral("')\"; export ")
                + QString::fromLatin1(name) + QStringLiteral("; ");
        }
        process_.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script + QStringLiteral("exec \"$0\" --run \"$@\""),
                                                              QCoreApplication::applicationFilePath()}
                                                      + arguments);
    }
    ~Program()
    {
        process_.kill();
        process_.waitForFinished();
    }
    // Its exit status once it ended; -1 when it did not end in time.
    int finish(int timeoutMs = 60000)
    {
        if (!process_.waitForFinished(timeoutMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    QByteArray output() { return process_.readAllStandardOutput(); }
    // What it wrote on standard error, when kept (ChildSetup::keepErrors).
    QByteArray errors() { return process_.readAllStandardError(); }
    // Reads what it prints up to the line given; false when that did not come in time.
    bool waitForLine(const QByteArray &line, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (process_.canReadLine())
                if (process_.readLine().trimmed() == line)
                    return true;
            if (!process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))) || deadline.hasExpired())
                return false;
        }
    }
    // What the user does, for a program started with --told (see takeCommands): "quit", "clear",
    // "run", "open", "message".
    void tell(const QByteArray &command)
    {
        process_.write(command + '\n');
        process_.waitForBytesWritten(5000);
    }
    // For a program started with --told: whether its recent list comes to hold path, asked until it
    // does (it takes commands only once it runs, and the documents of its command line before them).
    bool comesToHold(const QString &path, int timeoutMs = 60000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            tell("list");
            const QDeadlineTimer answer(std::min<qint64>(500, deadline.remainingTime()));
            for (;;) {
                while (process_.canReadLine()) {
                    const QByteArray line = process_.readLine().trimmed();
                    if (line == "has " + QFile::encodeName(path))
                        return true;
                }
                if (answer.hasExpired() || !process_.waitForReadyRead(int(std::max<qint64>(1, answer.remainingTime()))))
                    break;
            }
        }
        return false;
    }
    // Ends it as a kill does: nothing of its own runs after.
    void kill()
    {
        process_.kill();
        process_.waitForFinished();
    }
    void signal(int number)
    {
        if (process_.processId() > 0)
            ::kill(pid_t(process_.processId()), number);
    }
    // Whether it ended within the time given, however it ended.
    bool ended(int timeoutMs)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
    // It came to the end of its end by itself: the end's time limit did not cut it short (it says so
    // when it does). Needs its standard error kept (ChildSetup::keepErrors).
    bool endedInTime()
    {
        const QByteArray said = errors();
        if (!said.contains("ended at once"))
            return true;
        qWarning("%s", said.constData());
        return false;
    }
    // It has set its own handler for the signal (it runs that far), as /proc tells.
    bool catches(int number, int timeoutMs = 60000)
    {
        const QString status = QStringLiteral("/proc/%1/status").arg(process_.processId());
        for (QDeadlineTimer deadline(timeoutMs); !deadline.hasExpired(); QThread::msleep(10)) {
            QFile file(status);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            for (const QByteArray &line : file.readAll().split('\n'))
                if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1)
                    return true;
        }
        return false;
    }
    // The signal that ended it; 0 when it ended by itself (or runs).
    int endingSignal() const
    {
        return process_.state() == QProcess::NotRunning && process_.exitStatus() == QProcess::CrashExit
            ? process_.exitCode()
            : 0;
    }

private:
    QProcess process_;
};

// A running program in a process of its own (see runInstance).
class Instance
{
public:
    // name "-": at the program's own places, from the environment given.
    explicit Instance(const QString &name, int busyMs = 0, ChildSetup setup = {},
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        prepare(process_, setup);
        process_.setProcessEnvironment(environment);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--instance"), name, QString::number(busyMs)});
    }
    ~Instance()
    {
        signal(SIGCONT);
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() { return nextLine() == "ready"; }
    // Its next line of output; empty when none came in time.
    QByteArray nextLine(int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine() && !deadline.hasExpired())
            if (!process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                break;
        return process_.readLine().trimmed();
    }
    // Ends it as the program ends: its standard input closes.
    bool quit()
    {
        process_.closeWriteChannel();
        return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    void signal(int number)
    {
        if (process_.processId() > 0)
            ::kill(pid_t(process_.processId()), number);
    }

private:
    QProcess process_;
};

// Hands the running program of the home (started with --slow: each application costs it a
// millisecond) count applications from a later start: seconds of work. The bundles in their order; none
// when the start did not end well.
QStringList handOverMany(const Home &home, int count = 4000)
{
    QStringList many;
    for (int i = 0; i < count; ++i)
        many << home.bundle(QStringLiteral("Many %1").arg(i));
    Program big(home.environment(QStringLiteral("run-a")), many);
    return big.finish() == 0 ? many : QStringList();
}

// A stand-in for the tool that opens applications, for a told program's --open: it makes the file
// "started" in the home, then waits until the test makes "go" there (a minute at most), and succeeds.
QString slowOpenTool(const Home &home)
{
    const QString script = home.path(QStringLiteral("slow-open"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const QByteArray started = platform::shellQuote(home.path(QStringLiteral("started"))).toUtf8();
    const QByteArray go = platform::shellQuote(home.path(QStringLiteral("go"))).toUtf8();
    file.write(": > " + started + "\ni=0\nwhile [ ! -e " + go + " ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    return QStringLiteral("/bin/sh ") + platform::shellQuote(script);
}

// A stand-in for the preferences tool, for a told program's --defaults: it notes what it was asked to
// do ("write", "delete") a line in the file "defaults" of the home.
QString recordingDefaultsTool(const Home &home)
{
    const QString script = home.path(QStringLiteral("record-defaults"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("printf '%s\\n' \"$1\" >> " + platform::shellQuote(home.path(QStringLiteral("defaults"))).toUtf8() + "\n");
    return QStringLiteral("/bin/sh ") + platform::shellQuote(script);
}

// The same, slow to write: it notes "write" and writes its process id to the file "writing" of the home,
// then takes a minute.
QString slowDefaultsTool(const Home &home)
{
    const QString script = home.path(QStringLiteral("slow-defaults"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("printf '%s\\n' \"$1\" >> " + platform::shellQuote(home.path(QStringLiteral("defaults"))).toUtf8() + "\n"
               "[ \"$1\" = write ] || exit 0\n"
               "echo $$ > " + platform::shellQuote(home.path(QStringLiteral("writing"))).toUtf8() + "\n"
               "i=0\nwhile [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    return QStringLiteral("/bin/sh ") + platform::shellQuote(script);
}


// Sends this process's name lookups (and its children's) to the files in folder, resolv.conf and
// nsswitch.conf, in a mount namespace of its own; while single-threaded, before anything looks up.
bool lookUpThrough(const QByteArray &folder)
{
    const QByteArray resolver = folder + "/resolv.conf";
    const QByteArray switches = folder + "/nsswitch.conf";
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(resolver.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0
        && ::mount(switches.constData(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) == 0;
}

// A name server that never answers: a socket on port 53 of a loopback address of its own that takes
// the questions and is never read, and the files that send a program's lookups there (for
// PARLOMAT_TEST_LOOKUPS, see main). Needs root, as binding that port and a mount namespace do.
class DeadNameServer
{
public:
    explicit DeadNameServer(const QString &folder) : folder_(folder)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        const quint32 host = (127u << 24) | (53u << 16) | ((quint32(::getpid()) % 250 + 1) << 8) | 7u;
        address.sin_addr.s_addr = htonl(host);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        QFile resolver(folder + QStringLiteral("/resolv.conf"));
        // The longest wait each question may be given.
        valid_ = resolver.open(QIODevice::WriteOnly)
            && resolver.write("nameserver 127.53." + QByteArray::number((host >> 8) & 255) + ".7\noptions timeout:30 attempts:5\n") > 0;
        // As the system has it, but names are looked up in the hosts file and then through the server only.
        QFile system(QStringLiteral("/etc/nsswitch.conf"));
        QByteArray switches = system.open(QIODevice::ReadOnly) ? system.readAll() : QByteArray();
        QByteArray kept;
        for (const QByteArray &line : switches.split('\n'))
            if (!line.trimmed().startsWith("hosts:"))
                kept += line + '\n';
        QFile own(folder + QStringLiteral("/nsswitch.conf"));
        valid_ = valid_ && own.open(QIODevice::WriteOnly) && own.write(kept + "hosts: files dns\n") > 0;
    }
    ~DeadNameServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DeadNameServer(const DeadNameServer &) = delete;
    DeadNameServer &operator=(const DeadNameServer &) = delete;

    // Bound, its files written, and a process here can take them.
    bool isValid() const
    {
        if (!valid_)
            return false;
        const QByteArray folder = QFile::encodeName(folder_);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(lookUpThrough(folder) ? 0 : 1);
        int status = -1;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // A question has come.
    bool asked(int timeoutMs) const
    {
        pollfd question {fd_, POLLIN, 0};
        return ::poll(&question, 1, timeoutMs) == 1;
    }

private:
    QString folder_;
    int fd_ = -1;
    bool valid_ = false;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    QString socketName(const QString &tag) const { return tmp_.filePath(tag); }


private slots:
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // Waiting starts with unfinished messages are bounded in number and size: 200 of them hold no more
    // than a few of messages' worth, and the program still takes the next real start.
    void idleClientsAreBounded()
    {
        const QString name = socketName(QStringLiteral("flood"));
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));

        // Each announces the largest message and sends all of it but its last byte.
        QByteArray partial = lengthOf(app::SingleInstance::kMaxMessage);
        partial.append(QByteArray(app::SingleInstance::kMaxMessage - 1, 'x'));
        constexpr int kClients = 200;
        std::vector<RawClient> clients(kClients);
        std::vector<qsizetype> sent(kClients, 0);
        std::vector<bool> done(kClients, false);
        [[maybe_unused]] const long before = testsupport::residentKiB();
        const qint64 heldBefore = heldBytes();

        QDeadlineTimer guard(300000);
        for (int finished = 0; finished < kClients && !guard.hasExpired();) {
            for (int i = 0; i < kClients; ++i) {
                if (done[i])
                    continue;
                if (!clients[i].connected() && !clients[i].connectTo(name))
                    continue;
                if (!clients[i].push(partial, sent[i]) || sent[i] == partial.size()) {
                    done[i] = true;
                    ++finished;
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QVERIFY(!guard.hasExpired());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

        // Without a bound this held the 200 partial messages: 200 MiB and more.
        const qint64 heldMiB = (heldBytes() - heldBefore) / (1024 * 1024);
        QVERIFY2(heldMiB < 64, qPrintable(QStringLiteral("holds %1 MiB more").arg(heldMiB)));
#if !defined(__SANITIZE_ADDRESS__)
        // Resident memory too, where no sanitizer keeps what was freed.
        const long grownMiB = (testsupport::residentKiB() - before) / 1024;
        QVERIFY2(grownMiB < 64, qPrintable(QStringLiteral("grew by %1 MiB").arg(grownMiB)));
#endif
        int heard = 0;
        for (const RawClient &client : clients)
            heard += client.connected() && !client.closedByPeer();
        QVERIFY2(heard <= app::SingleInstance::kMaxClients, qPrintable(QString::number(heard)));
        QVERIFY(received.isEmpty());

        // Once they are gone the next start is heard.
        for (RawClient &client : clients)
            client.close();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/A.app")}));
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("/x/A.app")}, 60000);
    }

    void idleClientIsDropped()
    {
        const QString name = socketName(QStringLiteral("idle"));
        app::SingleInstance running(name);
        QVERIFY(running.listen([](const QStringList &) {}));
        RawClient client;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(client.connectTo(name));
        qsizetype sent = 0;
        QVERIFY(client.push(lengthOf(100) + "[\"/x/", sent));
        // Not at once: only once its time is up (which a busy machine may have reached by now).
        QTest::qWait(100);
        QVERIFY(!client.closedByPeer() || clock.elapsed() >= app::SingleInstance::kClientTimeoutMs / 2);
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByPeer(), 60000);
    }

    void oversizeMessageIsRefusedAtItsLength()
    {
        const QString name = socketName(QStringLiteral("oversize"));
        app::SingleInstance running(name);
        QVERIFY(running.listen([](const QStringList &) {}));
        RawClient client;
        QVERIFY(client.connectTo(name));
        qsizetype sent = 0;
        QVERIFY(client.push(lengthOf(app::SingleInstance::kMaxMessage + 1), sent));
        QTRY_VERIFY_WITH_TIMEOUT(client.closedByPeer(), 60000);
    }

    // A second start with more paths than one message holds sends them in several messages: every path
    // arrives, in its order.
    void manyPathsArriveWhole()
    {
        const QString name = socketName(QStringLiteral("many"));
        app::SingleInstance running(name);
        QStringList received;
        int deliveries = 0;
        QVERIFY(running.listen([&](const QStringList &p) {
            received << p;
            ++deliveries;
        }));
        QStringList paths;
        for (int i = 0; i < 30000; ++i)
            paths << QStringLiteral("/Apps/%1/%2.app").arg(QString(30, QLatin1Char('d'))).arg(i);
        QVERIFY(testsupport::handOffFromAnotherStart(name, paths));
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), paths.size(), 60000);
        QCOMPARE(received, paths);
        QVERIFY(deliveries > 1);
    }

    // Whatever was left at the lock's place, no living program holds it: a start takes over at once,
    // without opening it, and the thing is gone with the program that took its place. Each start is a
    // process of its own; one that blocked or waited would not end within the guard.
    void lockLeftBehind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("garbage") << "file" << QByteArray("\x01\x02 not a lock\n\n");
        QTest::newRow("a program that ended") << "file" << QByteArray("99999999\nubrel-parlomat\n");
        QTest::newRow("PID 1") << "file" << QByteArray("1\n");
        QTest::newRow("a living process that holds nothing")
            << "file" << QByteArray::number(QCoreApplication::applicationPid()) + '\n';
        // Run by a user who cannot read it, also when the suite runs as root.
        QTest::newRow("unreadable") << "unreadable" << QByteArray("1\n");
        QTest::newRow("named pipe") << "pipe" << QByteArray();
        QTest::newRow("link to a named pipe") << "link to pipe" << QByteArray();
        QTest::newRow("link to a file") << "link to file" << QByteArray("kept\n");
        QTest::newRow("link to a device") << "link to device" << QByteArray();
        QTest::newRow("folder") << "folder" << QByteArray();
    }

    void lockLeftBehind()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        // Under /tmp, so that an unprivileged start can reach it.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/parlomat-lock-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString name = folder.filePath(QStringLiteral("instance"));
        const QString lockPath = name + QStringLiteral(".lock");
        const QString elsewhere = folder.filePath(QStringLiteral("elsewhere"));
        const QByteArray native = QFile::encodeName(lockPath);
        if (kind == QLatin1String("file") || kind == QLatin1String("unreadable")) {
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            if (kind == QLatin1String("unreadable"))
                QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        } else if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("link to pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
            QVERIFY(QFile::link(elsewhere, lockPath));
        } else if (kind == QLatin1String("link to file")) {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QVERIFY(QFile::link(elsewhere, lockPath));
        } else if (kind == QLatin1String("link to device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), lockPath));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockPath));
        }
        // Root reads any file: the start runs as nobody, in a folder of nobody's.
        const bool dropPrivileges = kind == QLatin1String("unreadable") && ::geteuid() == 0;
        if (dropPrivileges) {
            QCOMPARE(::chmod(QFile::encodeName(folder.path()).constData(), 0700), 0);
            QVERIFY(testsupport::handOverToOrdinaryUser(folder.path()));
        }

        const Child start = startChild({QStringLiteral("--start"), name, QStringLiteral("/x/A.app")}, {dropPrivileges});
        QCOMPARE(start.output, QByteArray("none running, listening\n"));
        QCOMPARE(start.status, 0);
        QVERIFY(!QFileInfo::exists(lockPath) && !QFileInfo(lockPath).isSymLink());
        if (kind == QLatin1String("link to file")) {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    // flock needs no access to the file: a living program holds its lock whatever the file's mode. One
    // made under a restrictive umask, or made read-only or unreadable since, is neither removed nor
    // taken over by a later start, and the program made under that umask listens all the same.
    // Takers and holders on their way out, all at once: a holder removes the file before it lets go,
    // so a taker may lock a file that has just left its name. It must then try again, or two would
    // hold the lock at the same time.
    void aLockIsNeverHeldTwice()
    {
        QTemporaryDir place;
        const platform::Way way = platform::makeWay(place.path());
        QCOMPARE(way.kind, platform::Way::Ours);
        // Enough rounds that two holders at once would have shown (without the check here after ten
        // takes at most), however long they take.
        constexpr int kTakes = 2000;
        std::atomic<int> holders{0}, most{0}, taken{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> takers;
        for (int i = 0; i < 6; ++i)
            takers.emplace_back([&] {
                platform::FileLock lock(way.open, QStringLiteral("instance.lock"), place.filePath(QStringLiteral("instance.lock")));
                while (!stop && taken < kTakes) {
                    if (lock.take() != platform::FileLock::State::Ours)
                        continue;
                    const int now = ++holders;
                    int seen = most;
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    ++taken;
                    std::this_thread::yield();
                    --holders;
                    lock.release();
                }
            });
        // Only takers that take nothing for a minute are stopped: they hang.
        int seen = -1;
        for (QDeadlineTimer still(60000); taken < kTakes && !still.hasExpired(); QThread::msleep(10))
            if (const int now = taken; now != seen) {
                seen = now;
                still.setRemainingTime(60000);
            }
        stop = true;
        for (std::thread &taker : takers)
            taker.join();
        QVERIFY2(taken >= kTakes, qPrintable(QStringLiteral("no take for a minute after %1").arg(taken.load())));
        QCOMPARE(most.load(), 1);
    }

    void livingHolderKeepsItsLock_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("modeSince"); // -1: left as made
        QTest::newRow("umask 0222") << 0222 << -1;
        QTest::newRow("umask 0777") << 0777 << -1;
        QTest::newRow("made read-only") << 022 << 0400;
        QTest::newRow("made unreadable") << 022 << 0;
    }

    void livingHolderKeepsItsLock()
    {
        QFETCH(int, mask);
        QFETCH(int, modeSince);
        // Under /tmp, so that an unprivileged program can reach it. Root opens any file: as root both
        // programs run as nobody, in a folder of nobody's.
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/parlomat-held-XXXXXX"));
        QVERIFY(folder.isValid());
        const QString name = folder.filePath(QStringLiteral("instance"));
        const QByteArray lock = QFile::encodeName(name + QStringLiteral(".lock"));
        const bool asNobody = ::geteuid() == 0;
        if (asNobody)
            QVERIFY(testsupport::handOverToOrdinaryUser(folder.path()));

        Instance running(name, 0, {asNobody, mask});
        QCOMPARE(running.nextLine(), QByteArray("ready"));
        struct stat held {};
        QCOMPARE(::stat(lock.constData(), &held), 0);
        QCOMPARE(held.st_mode & 07777, mode_t(0600));
        if (modeSince >= 0)
            QCOMPARE(::chmod(lock.constData(), mode_t(modeSince)), 0);

        const Child start = startChild({QStringLiteral("--start"), name, QStringLiteral("/x/A.app")}, {asNobody});
        QCOMPARE(start.output, QByteArray("taken\n"));
        QCOMPARE(running.nextLine(), QByteArray("took /x/A.app"));
        struct stat now {};
        QCOMPARE(::stat(lock.constData(), &now), 0);
        QCOMPARE(now.st_ino, held.st_ino);
    }

    // A running program that is busy when a later start comes gets its paths when it is back at its
    // event loop; one that ends while the start waits leaves the start to be the program.
    void livingProgramIsWaitedFor()
    {
        const QString name = socketName(QStringLiteral("busy"));
        Instance running(name, 1500);
        QVERIFY(running.ready());
        // A first hand-over keeps it busy for a while.
        QCOMPARE(app::SingleInstance(name).handOff({QStringLiteral("/x/First.app")}, 60000),
                 app::SingleInstance::HandOff::Taken);
        QCOMPARE(running.nextLine(), QByteArray("took /x/First.app"));
        QCOMPARE(app::SingleInstance(name).handOff({QStringLiteral("/x/Second.app")}, 60000),
                 app::SingleInstance::HandOff::Taken);
        QCOMPARE(running.nextLine(), QByteArray("took /x/Second.app"));

        // Stopped, then killed while a start waits for it.
        running.signal(SIGSTOP);
        const int before = connectionsAt(name);
        app::SingleInstance later(name);
        app::SingleInstance::HandOff outcome = app::SingleInstance::HandOff::Taken;
        QThread *thread = QThread::create([&] { outcome = later.handOff({QStringLiteral("/x/Third.app")}, 60000); });
        thread->start();
        // The start has connected and waits for the answer.
        QTRY_VERIFY_WITH_TIMEOUT(connectionsAt(name) > before, 60000);
        running.signal(SIGKILL);
        QVERIFY(thread->wait(60000));
        delete thread;
        QCOMPARE(outcome, app::SingleInstance::HandOff::NoneRunning);
        QVERIFY(later.listen([](const QStringList &) {}));
    }

    // A program that holds the lock but does not take the paths in time keeps its files its own: the
    // start ends without becoming a second one. What it was sent and gave up on is not taken later.
    void unreachableProgramStaysTheOnlyOne_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("a folder at the socket") << "folder";
        QTest::newRow("a listener that never answers") << "mute listener";
        QTest::newRow("idle connections of another process") << "flood";
    }

    void unreachableProgramStaysTheOnlyOne()
    {
        QFETCH(QString, kind);
        const QString name = socketName(QStringLiteral("unreachable-") + QString(kind).replace(QLatin1Char(' '), QLatin1Char('-')));
        Instance running(name);
        QVERIFY(running.ready());
        int mute = -1;
        std::vector<RawClient> flood(app::SingleInstance::kMaxClients + 4);
        const auto floodIt = [&flood, &name] {
            for (size_t i = 0; i < flood.size(); ++i) {
                if (!flood[i].connectTo(name))
                    return false;
                qsizetype sent = 0;
                // Connections past the program's number may be closed by then: it turns them away.
                const bool pushed = flood[i].push(lengthOf(100) + "[\"/x/", sent);
                if (!pushed && i < size_t(app::SingleInstance::kMaxClients))
                    return false;
            }
            return true;
        };
        // The program drops an idle connection once its time is up: the flood holds until then.
        const auto flooded = [&flood] {
            return std::none_of(flood.cbegin(), flood.cbegin() + app::SingleInstance::kMaxClients,
                                [](const RawClient &client) { return client.closedByPeer(); });
        };
        if (kind == QLatin1String("stopped")) {
            running.signal(SIGSTOP);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QFile::remove(name));
            QVERIFY(QDir().mkdir(name));
        } else if (kind == QLatin1String("mute listener")) {
            QVERIFY(QFile::remove(name));
            mute = muteListener(name);
            QVERIFY(mute >= 0);
        } else if (kind == QLatin1String("flood")) {
            QVERIFY(floodIt());
        }

        app::SingleInstance later(name);
        app::SingleInstance::HandOff outcome = later.handOff({QStringLiteral("/x/Late.app")}, 1000);
        // A machine so busy that the flood's time was up before the start gave up proves nothing: again.
        for (int round = 0; kind == QLatin1String("flood") && !flooded() && round < 10; ++round) {
            // Once the program has let the last ones go, it has room for a whole flood.
            for (RawClient &client : flood)
                client.close();
            QTRY_COMPARE_WITH_TIMEOUT(connectionsAt(name), 0, 60000);
            QVERIFY(floodIt());
            outcome = later.handOff({QStringLiteral("/x/Late.app")}, 1000);
        }
        if (kind == QLatin1String("flood") && !flooded())
            QSKIP("the machine is too busy to keep the flood up for a second");
        QCOMPARE(outcome, app::SingleInstance::HandOff::Unanswered);
        QVERIFY(!later.listen([](const QStringList &) {}));
        QVERIFY(!later.isListening());

        if (mute >= 0)
            ::close(mute);
        if (kind == QLatin1String("stopped")) {
            // Back: the next start is heard, and it is the first thing taken.
            running.signal(SIGCONT);
            QCOMPARE(app::SingleInstance(name).handOff({QStringLiteral("/x/Next.app")}, 60000),
                     app::SingleInstance::HandOff::Taken);
            QCOMPARE(running.nextLine(), QByteArray("took /x/Next.app"));
        }
    }

    // A listener that answers nothing while no program holds the lock is no running program of ours:
    // a start takes its name over, and the starts after it are heard.
    void aMuteListenerWithoutTheLockIsReplaced()
    {
        const QString name = socketName(QStringLiteral("squatted"));
        const int mute = muteListener(name);
        QVERIFY(mute >= 0);
        app::SingleInstance start(name);
        QCOMPARE(start.handOff({QStringLiteral("/x/A.app")}, 60000), app::SingleInstance::HandOff::NoneRunning);
        QStringList received;
        QVERIFY(start.listen([&](const QStringList &p) { received << p; }));
        ::close(mute);
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/B.app")}));
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("/x/B.app")}, 60000);
    }

    // The whole start: told that the program does not answer, the user sees why nothing opened, and no
    // main window is made.
    void startThatCannotHandOverTellsTheUser()
    {
        const QString name = socketName(QStringLiteral("told"));
        Instance running(name);
        QVERIFY(running.ready());
        running.signal(SIGSTOP);
        const Child start = startChild({QStringLiteral("--app-start"), name, QStringLiteral("/x/A.app")}, {}, 120000);
        running.signal(SIGCONT);
        QCOMPARE(start.status, 1);
        QVERIFY2(start.output.startsWith("ended; window 0; message: Ubrel Parlomat is already running but does not respond"),
                 start.output.constData());
    }

    // Whatever session a start comes from, the programs of one home find each other: a later start
    // hands its application to the running program, which alone writes the recent list.
    void oneProgramPerHome_data()
    {
        QTest::addColumn<QString>("first");  // runtime folder of the running program and the third start
        QTest::addColumn<QString>("second"); // of the second start; empty: none
        QTest::addColumn<bool>("blocked");   // something that cannot be removed stands at the socket's place there
        QTest::newRow("another runtime folder") << "run-a" << "run-b" << false;
        QTest::newRow("no runtime folder") << "run-a" << "" << false;
        QTest::newRow("a runtime folder that takes no socket") << "run-a" << "run-a" << true;
    }

    void oneProgramPerHome()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, blocked);
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y")),
                      z = home.bundle(QStringLiteral("Z"));
        if (blocked) {
            const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path(first)));
            const QString place = app::SingleInstance::socketPlace(0, home.ownFolder() + QStringLiteral("/instance.lock"));
            qputenv("XDG_RUNTIME_DIR", runtime);
            QVERIFY(place.startsWith(home.path(first)));
            QVERIFY(QDir().mkpath(place + QStringLiteral("/kept")));
        }

        Program running(home.environment(first), {x});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        Program b(home.environment(second), {y});
        QCOMPARE(b.finish(), 0);
        QCOMPARE(b.output(), QByteArray());
        Program c(home.environment(first), {z});
        QCOMPARE(c.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{z, y, x}), 30000);
    }

    // XDG_CONFIG_HOME and XDG_DATA_HOME name one folder, however spelled: the program's two places are
    // one, whose lock it takes once. It runs, and a later start (from another session) hands over.
    void oneFolderForConfigurationAndData_data()
    {
        QTest::addColumn<QString>("config"); // XDG_CONFIG_HOME, in the home; XDG_DATA_HOME is "shared"
        QTest::newRow("the same value") << "shared";
        QTest::newRow("with a trailing /") << "shared/";
        QTest::newRow("through a link") << "link";
    }
    void oneFolderForConfigurationAndData()
    {
        QFETCH(QString, config);
        Home home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.path(QStringLiteral("shared"))));
        QVERIFY(QFile::link(home.path(QStringLiteral("shared")), home.path(QStringLiteral("link"))));
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        const auto environment = [&](const QString &runtime) {
            QProcessEnvironment environment = home.environment(runtime);
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QLatin1Char('/') + config);
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path(QStringLiteral("shared")));
            return environment;
        };
        const QString own = home.ownFolder(QStringLiteral("shared"));

        Program running(environment(QStringLiteral("run-a")), {QStringLiteral("--told"), x});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(own + QStringLiteral("/instance.address"))
                                     && home.recent(QStringLiteral("shared")) == QStringList{x},
                                 30000);
        Program later(environment(QStringLiteral("run-b")), {y});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(QStringLiteral("shared")), (QStringList{y, x}), 30000);
        running.tell("quit");
        QCOMPARE(running.finish(), 0);
        QVERIFY(!QFileInfo::exists(own + QStringLiteral("/instance.lock")));
    }

    // The data folder takes no lock (read-only; for root, another user's link, which is not followed):
    // the programs of the home meet at the lock beside the preferences, whatever runtime folder each
    // comes from, and only the first one runs; also when the data folder can be written again by the
    // time the later ones start. Root runs the read-only rows as an ordinary user.
    void oneProgramWhereTheDataFolderTakesNoLock_data()
    {
        QTest::addColumn<QString>("dataFolder");
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("read-only, then writable") << "writable later";
        QTest::newRow("another user's link") << "their link";
    }
    void oneProgramWhereTheDataFolderTakesNoLock()
    {
        QFETCH(QString, dataFolder);
        const bool theirLink = dataFolder == QLatin1String("their link");
        const bool root = ::geteuid() == 0;
        if (theirLink && !root)
            QSKIP("only root can give a link to another user");
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y")),
                      z = home.bundle(QStringLiteral("Z"));
        const QString rootOnly = home.path(QStringLiteral("root-only"));
        if (theirLink) {
            QVERIFY(QDir().mkpath(rootOnly));
            QVERIFY(QFile::link(rootOnly, home.ownFolder()));
            QVERIFY(testsupport::giveToOrdinaryUser(home.ownFolder()));
        } else {
            QVERIFY(QDir().mkpath(home.ownFolder()));
        }
        ChildSetup setup;
        if (!theirLink && root) {
            QVERIFY(testsupport::handOverToOrdinaryUser(home.path()));
            setup.asNobody = true;
        }
        if (!theirLink)
            QCOMPARE(::chmod(QFile::encodeName(home.ownFolder()).constData(), 0555), 0);
        const auto taken = [&home](const QStringList &bundles) {
            const QByteArray list = home.desktopRecent();
            return std::all_of(bundles.cbegin(), bundles.cend(),
                               [&list](const QString &b) { return list.contains(QUrl::fromLocalFile(b).toEncoded()); });
        };

        Program running(home.environment(QStringLiteral("run-a")), {x}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(taken({x}), 30000);
        if (dataFolder == QLatin1String("writable later"))
            QCOMPARE(::chmod(QFile::encodeName(home.ownFolder()).constData(), 0755), 0);
        for (const QString &runtime : {QStringLiteral("run-b"), QString()}) {
            Program later(home.environment(runtime), {runtime.isEmpty() ? z : y}, setup);
            QCOMPARE(later.finish(), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(taken({x, y, z}), 30000);
        QCOMPARE(running.finish(0), -1);
        QVERIFY(QFileInfo::exists(home.configFolder() + QStringLiteral("/instance.lock")));
        if (theirLink)
            QCOMPARE(QDir(rootOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     QStringList());
    }

    // The whole program, Quit chosen while a launch runs: its end waits for the launch, and a start
    // that comes meanwhile is not told its application was taken; it waits, and becomes the program
    // once the launch has ended and the program with it.
    void aStartDuringTheLaunchsWaitAfterQuitTakesThePlace()
    {
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        Program running(home.environment(QStringLiteral("run-a")),
                        {QStringLiteral("--told"), QStringLiteral("--open"), slowOpenTool(home), x});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        running.tell("run");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.path(QStringLiteral("started"))), 30000);
        running.tell("quit");
        QVERIFY(running.waitForLine("quitting"));
        Program later(home.environment(QStringLiteral("run-b")), {QStringLiteral("--told"), y});
        QVERIFY2(!later.ended(2000), later.output().constData());
        QVERIFY(QFile(home.path(QStringLiteral("go"))).open(QIODevice::WriteOnly));
        QCOMPARE(running.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{y, x}), 30000);
        later.tell("quit");
        QCOMPARE(later.finish(), 0);
    }

    // A program that has begun to end takes no more hand-overs: what it took now would be dropped with
    // the rest of its queue. The start is not told "taken"; it waits, and takes the place once the
    // program is gone.
    void anEndingProgramTakesNoMoreHandOvers()
    {
        const QString name = socketName(QStringLiteral("ending"));
        QStringList received;
        {
            app::SingleInstance running(name);
            QVERIFY(running.listen([&](const QStringList &paths) { received << paths; }));
            running.stopListening();
            // It would be taken at once: a short wait will do.
            QVERIFY(!testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/A.app")}, 3000));
            QCoreApplication::processEvents();
        }
        QCOMPARE(received, QStringList());
        app::SingleInstance later(name);
        QCOMPARE(later.handOff({QStringLiteral("/x/A.app")}, 1000), app::SingleInstance::HandOff::NoneRunning);
    }

    // Run as root in another user's home whose program folders are that user's links into root's own
    // folders: nothing of the program's is created, read, replaced or removed there, the address file
    // included; a later start still finds the program where it listens.
    void noFileOfOursWhereTheWayIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("only root can give a link to another user");
        Home home;
        QVERIFY(home.isValid());
        const QString y = home.bundle(QStringLiteral("Y"));
        const QString rootOnly = home.path(QStringLiteral("root-only"));
        for (const char *inside : {"a", "b"}) {
            QVERIFY(QDir().mkpath(rootOnly + QLatin1Char('/') + QLatin1String(inside)));
            QFile address(rootOnly + QLatin1Char('/') + QLatin1String(inside) + QStringLiteral("/instance.address"));
            QVERIFY(address.open(QIODevice::WriteOnly));
            address.write("/root's own\n");
        }
        QCOMPARE(::chmod(QFile::encodeName(rootOnly).constData(), 0700), 0);
        QVERIFY(QFile::link(rootOnly + QStringLiteral("/a"), home.ownFolder()));
        QVERIFY(QFile::link(rootOnly + QStringLiteral("/b"), home.configFolder()));
        for (const QString &path : {home.path(), home.path(QStringLiteral("data")), home.path(QStringLiteral("config")),
                                    home.ownFolder(), home.configFolder()})
            QVERIFY(testsupport::giveToOrdinaryUser(path));
        const auto tree = [&] { return testsupport::treeOf(rootOnly); };
        const QStringList untouched = tree();

        Instance running(QStringLiteral("-"), 0, {}, home.environment(QStringLiteral("run-a")));
        QVERIFY(running.ready());
        Program later(home.environment(QStringLiteral("run-a")), {y});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(running.nextLine(), "took " + QFile::encodeName(y));
        QVERIFY(running.quit());
        QCOMPARE(tree(), untouched);
    }

    // Root with a user's home (sudo -E, su without "-"): where the program never ran, and while the
    // user's own program runs. Root creates, replaces or removes nothing in the user's folders, says so
    // once and runs on with its lists in memory; the user's program goes on as before.
    void rootLeavesAnotherUsersHomeAsItWas_data()
    {
        QTest::addColumn<bool>("userRuns");
        QTest::addColumn<bool>("homeMissing"); // HOME is a folder not there in the user's home; no XDG folder named
        QTest::newRow("never ran there") << false << false;
        QTest::newRow("the user's program runs") << true << false;
        QTest::newRow("a home not there, in the user's folder") << false << true;
    }
    void rootLeavesAnotherUsersHomeAsItWas()
    {
        QFETCH(bool, userRuns);
        QFETCH(bool, homeMissing);
        if (::geteuid() != 0)
            QSKIP("only root can run with another user's home");
        Home home;
        QVERIFY(home.isValid());
        const QString y = home.bundle(QStringLiteral("Y"));
        const QString z = home.bundle(QStringLiteral("Z"));
        const QString w = home.bundle(QStringLiteral("W"));
        QVERIFY(testsupport::handOverToOrdinaryUser(home.path()));
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        if (homeMissing) {
            environment.insert(QStringLiteral("HOME"), home.path(QStringLiteral("missing")));
            for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                environment.remove(QLatin1String(variable));
        }
        ChildSetup user;
        user.asNobody = true;
        std::optional<Program> users;
        if (userRuns) {
            users.emplace(environment, QStringList{QStringLiteral("--told")}, user);
            users->tell("ready");
            QVERIFY(users->waitForLine("ready"));
            QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 60000);
        }
        const QStringList before = testsupport::treeOf(home.path());

        ChildSetup root;
        root.keepErrors = true;
        Program asRoot(environment, QStringList{QStringLiteral("--told"), y}, root);
        asRoot.tell("ready");
        QVERIFY(asRoot.waitForLine("ready"));
        Program later(environment, {z});
        QCOMPARE(later.finish(), 0);
        asRoot.tell("quit");
        QCOMPARE(asRoot.finish(), 0);
        const QByteArray output = asRoot.output();
        QVERIFY2(output.contains("listed " + QFile::encodeName(y)) && output.contains("listed " + QFile::encodeName(z)),
                 output.constData());
        const QByteArray errors = asRoot.errors();
        QCOMPARE(errors.count("run as root, the program stores nothing there"), 1);
        QCOMPARE(testsupport::treeOf(home.path()), before);

        if (userRuns) {
            // The user's program still holds its place: a start of the user's hands over to it.
            Program usersLater(environment, {w}, user);
            QCOMPARE(usersLater.finish(), 0);
            users->tell("quit");
            QCOMPARE(users->finish(), 0);
            QVERIFY(users->output().contains("listed " + QFile::encodeName(w)));
            // (Read as text: root reads no file of the user's as its own.)
            QFile recent(home.ownFolder() + QStringLiteral("/OWRecentItems.json"));
            QVERIFY(recent.open(QIODevice::ReadOnly));
            QVERIFY(recent.readAll().contains(QFile::encodeName(w)));
        }
    }

    // A user's run that finds a folder of the program's that root made (an earlier run as root) names it
    // once, with the command that gives it back, and stores what it can elsewhere.
    void aFolderLeftByRootIsNamedWithTheWayBack()
    {
        if (::geteuid() != 0)
            QSKIP("only root can leave a folder of root's in another user's home");
        Home home;
        QVERIFY(home.isValid());
        const QString y = home.bundle(QStringLiteral("Y"));
        QVERIFY(QDir().mkpath(home.ownFolder()));
        QVERIFY(testsupport::handOverToOrdinaryUser(home.path()));
        QCOMPARE(::lchown(QFile::encodeName(home.ownFolder()).constData(), 0, 0), 0);
        ChildSetup user;
        user.asNobody = true;
        user.keepErrors = true;
        Program run(home.environment(QStringLiteral("run-a")), QStringList{QStringLiteral("--told"), y}, user);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.configFolder() + QStringLiteral("/instance.address")), 60000);
        run.tell("quit");
        QCOMPARE(run.finish(), 0);
        const QByteArray errors = run.errors();
        const QByteArray command = "sudo chown -R \"$USER\": '" + QFile::encodeName(home.ownFolder()) + "'";
        QVERIFY2(errors.count(command) == 1, errors.constData());
        QCOMPARE(errors.count("belongs to root"), 1);
    }

    // The address file beside the lock found held is unusable (something else stands at its name, it
    // names a socket where nothing listens, or it still says that a program killed since listened
    // nowhere): a later start finds the program through the others.
    void aStartTriesEveryPlaceTheProgramMayListen_data()
    {
        QTest::addColumn<QString>("unusable");
        QTest::newRow("a folder at its name") << "folder";
        QTest::newRow("a socket where nothing listens") << "stale";
        QTest::newRow("a killed program listened nowhere") << "killed";
    }
    void aStartTriesEveryPlaceTheProgramMayListen()
    {
        QFETCH(QString, unusable);
        Home home;
        QVERIFY(home.isValid());
        const QString y = home.bundle(QStringLiteral("Y"));
        const QString address = home.ownFolder() + QStringLiteral("/instance.address");
        QVERIFY(QDir().mkpath(home.ownFolder()));
        if (unusable == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(address));
        Instance running(QStringLiteral("-"), 0, {}, home.environment(QStringLiteral("run-a")));
        QVERIFY(running.ready());
        if (unusable == QLatin1String("stale")) {
            QFile file(address);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QFile::encodeName(home.path(QStringLiteral("run-b/gone"))) + '\n');
        }
        if (unusable == QLatin1String("killed")) {
            QProcess gone;
            prepare(gone, {});
            gone.start(QStringLiteral("/bin/true"));
            QVERIFY(gone.waitForStarted());
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            QFile file(address);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("nowhere " + QByteArray::number(pid) + '\n');
        }
        // From another session: its runtime folder holds no socket of the running program.
        Program later(home.environment(QStringLiteral("run-b")), {y});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(running.nextLine(), "took " + QFile::encodeName(y));
    }

    // A start killed while it made its socket left an empty hidden folder beside it (as Qt names its
    // own); the next program that listens there removes such folders once they have stood untouched a
    // while, and only those: a fresh one may be a program's at work, and nothing of the user's goes.
    // Also in a folder whose path is too long for a socket address, where the socket is named through
    // the folder held open; a socket left there by a program that ended is replaced, and a start finds
    // the program there without its address file.
    void foldersLeftBesideTheSocketAreSwept_data()
    {
        QTest::addColumn<QString>("inside");
        QTest::newRow("a short path") << "sweep";
        QTest::newRow("a path too long for a socket") << QStringLiteral("sweep-") + QString(120, QLatin1Char('s'));
    }
    void foldersLeftBesideTheSocketAreSwept()
    {
        QFETCH(QString, inside);
        const QString folder = tmp_.filePath(inside);
        QVERIFY(QDir().mkpath(folder));
        // Made old last: what is put inside a folder refreshes its time.
        const auto make = [&](const QString &name, mode_t mode, bool old, bool filled = false) {
            const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
            QCOMPARE(::mkdir(path.constData(), mode), 0);
            if (filled)
                QVERIFY(QFile(QFile::decodeName(path) + QStringLiteral("/s")).open(QIODevice::WriteOnly));
            QCOMPARE(::chmod(path.constData(), mode), 0);
            if (old) {
                const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
                QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
            }
        };
        make(QStringLiteral(".AbC123"), 0700, true); // left by a killed start
        make(QStringLiteral(".fresh1"), 0700, false); // being made right now
        make(QStringLiteral(".Held12"), 0700, true, true);
        make(QStringLiteral(".Open12"), 0755, true);
        make(QStringLiteral(".longer12"), 0700, true);
        make(QStringLiteral("AbC123"), 0700, true);
        make(QStringLiteral(".\u0661\u0662\u0663abc"), 0700, true); // digits, but not as Qt names them
        QVERIFY(QFile::link(folder + QStringLiteral("/.fresh1"), folder + QStringLiteral("/.LnK123")));
        {
            // A socket where nothing listens any more.
            const int held = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY);
            QVERIFY(held >= 0);
            const int stale = muteListener(QStringLiteral("/proc/self/fd/%1/name").arg(held));
            ::close(held);
            QVERIFY(stale >= 0);
            ::close(stale);
            QVERIFY(QFileInfo(folder + QStringLiteral("/name")).exists());
        }

        app::SingleInstance running(folder + QStringLiteral("/name"));
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        // The program's own lock, address and socket; no folder of its own making.
        QStringList kept{".Held12", ".LnK123", ".Open12", ".fresh1", ".longer12", "AbC123", "name", "name.address",
                         "name.lock", QStringLiteral(".\u0661\u0662\u0663abc")};
        kept.sort();
        QCOMPARE(left, kept);

        QVERIFY(QFile::remove(folder + QStringLiteral("/name.address")));
        QVERIFY(testsupport::handOffFromAnotherStart(folder + QStringLiteral("/name"), {QStringLiteral("/x/A.app")}));
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("/x/A.app")}, 60000);
    }

    // While the running program works through a long hand-over, it still answers: a start that comes
    // meanwhile is taken, not told that the program does not respond. (Each path costs the running
    // program a millisecond here: the hand-over is 20 s of work.)
    void aStartIsAnsweredDuringALongHandOver()
    {
        Home home;
        QVERIFY(home.isValid());
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--slow")});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        QStringList many;
        for (int i = 0; i < 20000; ++i)
            many << home.path(QStringLiteral("apps/Absent %1.app").arg(i));
        Program big(home.environment(QStringLiteral("run-a")), many);
        QCOMPARE(big.finish(), 0);
        const QString next = home.bundle(QStringLiteral("Next"));
        Program later(home.environment(QStringLiteral("run-b")), {next});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
    }

    // A long hand-over writes what it took so far as it goes; the running program killed midway leaves
    // both lists whole, and the next start reads the recent list as it was last written.
    void aKillMidwayLeavesWholeLists()
    {
        Home home;
        QVERIFY(home.isValid());
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--slow")});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        // Twelve seconds of work at least: the kill comes well before their end, however busy the
        // machine (the start that hands them over has to end first).
        const QStringList many = handOverMany(home, 12000);
        QVERIFY(!many.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!home.recent().isEmpty(), 30000);
        running.kill();
        const QStringList kept = home.recent();
        QVERIFY2(kept.size() < many.size(), "the hand-over ended before the kill");
        QCOMPARE(kept.constLast(), many.constFirst());
        // The desktop's list, written from a thread of its own, is whole too (the old one or a new one).
        const QByteArray xbel = QFile::encodeName(home.path(QStringLiteral("data/recently-used.xbel")));
        if (QFileInfo::exists(QFile::decodeName(xbel))) {
            GBookmarkFile *bookmarks = g_bookmark_file_new();
            QVERIFY(g_bookmark_file_load_from_file(bookmarks, xbel.constData(), nullptr));
            g_bookmark_file_free(bookmarks);
        }
        // The next start is the running program now: it reads the list and adds to it.
        const QString one = home.bundle(QStringLiteral("One"));
        Program next(home.environment(QStringLiteral("run-b")), {one});
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{one} + kept, 30000);
    }

    // Quitting in the middle of a long hand-over: the recent list's file and the desktop's list end as
    // the list the program holds, whole; so too when "Clear Menu" was chosen just before, which nothing
    // written later brings back.
    void quittingMidwayLeavesTheListsAsHeld_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("quit") << false;
        QTest::newRow("Clear Menu, then quit") << true;
    }

    void quittingMidwayLeavesTheListsAsHeld()
    {
        QFETCH(bool, clear);
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        // Quit's end is bounded too: a busy machine's end of this size does not meet the limit.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("60000"));
        Program running(environment, {QStringLiteral("--told"), QStringLiteral("--slow")});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QStringList many = handOverMany(home);
        QVERIFY(!many.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!home.recent().isEmpty(), 30000);
        const QStringList before = home.recent();
        if (clear)
            running.tell("clear");
        running.tell("quit");
        // The end takes what is left of the hand-over, a millisecond each, and writes both lists.
        QCOMPARE(running.finish(300000), 0);
        QStringList held;
        for (const QByteArray &line : running.output().split('\n'))
            if (line.startsWith("listed "))
                held << QFile::decodeName(line.mid(7));
        if (clear)
            for (const QString &path : before)
                QVERIFY2(!held.contains(path), qPrintable(path));
        else
            QCOMPARE(held.mid(held.size() - before.size()), before);
        QCOMPARE(home.recent(), held);
        const Home::DesktopList desktop = home.desktopList();
        QVERIFY(desktop.read);
        QStringList ours = desktop.ours;
        ours.sort();
        held.sort();
        QCOMPARE(ours, held);
    }

    // Two searches, then the end while the search field still has the focus: the field never loses it,
    // and the terms are stored all the same, by Quit, a signal or the main window's close alike.
    void searchTermsAreStoredAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("told"); // what the user does; empty: the signal ends it
        QTest::addColumn<int>("number");
        QTest::newRow("Quit") << QByteArray("quit") << 0;
        QTest::newRow("the main window closed") << QByteArray("close") << 0;
        QTest::newRow("SIGTERM") << QByteArray() << int(SIGTERM);
        QTest::newRow("SIGHUP") << QByteArray() << int(SIGHUP);
    }

    void searchTermsAreStoredAtTheEnd()
    {
        QFETCH(QByteArray, told);
        QFETCH(int, number);
        Home home;
        QVERIFY(home.isValid());
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.tell("search Aust");
        QVERIFY(running.waitForLine("searched with the focus"));
        running.tell("search Neu");
        QVERIFY(running.waitForLine("searched with the focus"));
        if (told.isEmpty())
            running.signal(number);
        else
            running.tell(told);
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), number);
        QVERIFY(running.endedInTime());
        QFile stored(home.configFolder() + QStringLiteral("/preferences.json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(stored.readAll()).object().value(QStringLiteral("RecentSearches")).toString(),
                 QStringLiteral("Neu,Aust"));
    }

    // SIGTERM, SIGINT and SIGHUP end the program as Quit does, right after a start handed it
    // applications: every one of them is in the recent list and the desktop's, and the program leaves
    // neither its address nor a lock behind. So too while a modal dialog is up and while the end waits
    // for a launch: their loops end with the program. A hang-up ignored when the program started (as
    // nohup starts it) stays ignored. Signals that come in pairs (a closed terminal, a logout) end it
    // in the same order, the second one while it writes a long desktop list. The end comes to its own
    // end well inside its time limit, and the program then ends as the signal ends a program.
    void aSignalEndsTheProgramAsQuitDoes_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("then"); // a second signal 20 ms later; 0: none
        QTest::addColumn<QByteArray>("during"); // what the program is told before the signal
        QTest::addColumn<bool>("underNohup");
        QTest::addColumn<int>("count"); // applications handed over just before
        QTest::addColumn<int>("others"); // items of other programs in the desktop's list
        QTest::newRow("SIGTERM") << int(SIGTERM) << 0 << QByteArray() << false << 300 << 0;
        QTest::newRow("SIGINT") << int(SIGINT) << 0 << QByteArray() << false << 300 << 0;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 0 << QByteArray() << false << 300 << 0;
        QTest::newRow("SIGHUP twice, a closed terminal") << int(SIGHUP) << int(SIGHUP) << QByteArray() << false << 300 << 40000;
        QTest::newRow("SIGTERM then SIGHUP, a logout") << int(SIGTERM) << int(SIGHUP) << QByteArray() << false << 300 << 40000;
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << int(SIGTERM) << QByteArray() << false << 300 << 40000;
        QTest::newRow("SIGTERM, the open dialog up") << int(SIGTERM) << 0 << QByteArray("open") << false << 300 << 0;
        QTest::newRow("SIGHUP, a message box up") << int(SIGHUP) << 0 << QByteArray("message") << false << 300 << 0;
        QTest::newRow("SIGINT, Quit waiting for a launch") << int(SIGINT) << 0 << QByteArray("launch") << false << 300 << 0;
        QTest::newRow("SIGTERM under nohup, after a SIGHUP") << int(SIGTERM) << 0 << QByteArray() << true << 300 << 0;
        // Taken, not yet come to: the program's turns on them would take seconds.
        QTest::newRow("SIGTERM right after a long hand-over") << int(SIGTERM) << 0 << QByteArray() << false << 10000 << 0;
    }

    void aSignalEndsTheProgramAsQuitDoes()
    {
        QFETCH(int, number);
        QFETCH(int, then);
        QFETCH(QByteArray, during);
        QFETCH(bool, underNohup);
        QFETCH(int, count);
        QFETCH(int, others);
        Home home;
        QVERIFY(home.isValid());
        if (others > 0)
            home.writeDesktopList(others);
        ChildSetup setup;
        setup.hangUpIgnored = underNohup;
        setup.keepErrors = true;
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        // The launch waits up to the shell's half minute: an end that waited for it would meet an end's
        // limit of 15 s, and say so.
        if (during == "launch")
            environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("15000"));
        Program running(environment, {QStringLiteral("--told"), QStringLiteral("--open"), slowOpenTool(home)}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        if (underNohup)
            running.signal(SIGHUP);
        QStringList many;
        for (int i = 0; i < count; ++i)
            many << home.bundle(QStringLiteral("Many %1").arg(i));
        Program handing(home.environment(QStringLiteral("run-b")), many);
        QCOMPARE(handing.finish(), 0);
        if (during == "launch") {
            // The last of them is the application the run button starts.
            QTRY_COMPARE_WITH_TIMEOUT(home.recent().size(), many.size(), 30000);
            running.tell("run");
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.path(QStringLiteral("started"))), 30000);
            running.tell("quit");
            QVERIFY(running.waitForLine("quitting"));
        } else if (!during.isEmpty()) {
            running.tell(during);
            QVERIFY(running.waitForLine("modal"));
        }
        running.signal(number);
        if (then != 0) {
            QThread::msleep(20);
            running.signal(then);
        }
        // The launch waits for half a minute: the end does not (its limit is 15 s in that row, and says
        // so when met). A long list's end takes its time on a busy machine: only an end that hangs is
        // not over in three minutes, and the end's limit says so before.
        QVERIFY(running.ended(180000));
        QCOMPARE(running.endingSignal(), number);
        QVERIFY(running.endedInTime());
        many.sort();
        QStringList recent = home.recent();
        recent.sort();
        QCOMPARE(recent, many);
        const Home::DesktopList desktop = home.desktopList();
        QVERIFY(desktop.read);
        QStringList ours = desktop.ours;
        ours.sort();
        QCOMPARE(ours, many);
        QVERIFY(!home.listening());
        for (const QString &folder : {home.ownFolder(), home.configFolder()})
            QVERIFY2(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")), qPrintable(folder));
    }

    // A signal during a launch ends the program by its own way, well inside the bound of a signal's end:
    // the start is not waited for and the pause after it is cut short, but the override written for the
    // start is removed first. A signal while the override is still being written (a slow tool) ends the
    // write, removes the override and starts no application.
    void aSignalDuringALaunchRemovesTheOverride_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QByteArray>("during");
        QTest::newRow("SIGTERM during the pause after the start") << int(SIGTERM) << QByteArray("pause");
        // The start would wait for a minute.
        QTest::newRow("SIGINT during the start") << int(SIGINT) << QByteArray("start");
        QTest::newRow("SIGHUP while Quit waits for the start") << int(SIGHUP) << QByteArray("quit");
        // The write would take a minute.
        QTest::newRow("SIGTERM during the write") << int(SIGTERM) << QByteArray("write");
        QTest::newRow("SIGINT during the write") << int(SIGINT) << QByteArray("write");
        QTest::newRow("SIGHUP during the write while Quit waits") << int(SIGHUP) << QByteArray("write, quit");
        // Nothing on the way to the removal waits for standard error.
        QTest::newRow("SIGTERM during the write, standard error full") << int(SIGTERM) << QByteArray("write, errors full");
    }

    void aSignalDuringALaunchRemovesTheOverride()
    {
        QFETCH(int, number);
        QFETCH(QByteArray, during);
        Home home;
        QVERIFY(home.isValid());
        const bool duringTheWrite = during.startsWith("write");
        // Made beforehand, it lets the stand-in start at once (should anything start it during the write).
        if (during == "pause" || duringTheWrite)
            QVERIFY(QFile(home.path(QStringLiteral("go"))).open(QIODevice::WriteOnly));
        const bool errorsFull = during.endsWith("errors full");
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        if (errorsFull)
            environment.insert(QStringLiteral("PARLOMAT_TEST_ERRORS_TO_A_PIPE"), QStringLiteral("1"));
        // The start, the pause and the write would each take up to the shell's half minute: an end that
        // waited for them would meet an end's limit of 15 s, and say so.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("15000"));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment,
                        {QStringLiteral("--told"), QStringLiteral("--open"), slowOpenTool(home),
                         QStringLiteral("--defaults"), duringTheWrite ? slowDefaultsTool(home) : recordingDefaultsTool(home)},
                        setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString app = home.bundle(QStringLiteral("Light"));
        Program handing(home.environment(QStringLiteral("run-b")), {app});
        QCOMPARE(handing.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{app}, 30000);
        running.tell("dark");
        running.tell("run");
        const auto writing = [&home] {
            QFile file(home.path(QStringLiteral("writing")));
            return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
        };
        qint64 writer = 0;
        if (during == "pause") {
            QVERIFY(running.waitForLine("pause"));
        } else if (duringTheWrite) {
            QTRY_VERIFY_WITH_TIMEOUT(writing() > 0, 30000);
            writer = writing();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.path(QStringLiteral("started"))), 30000);
        }
        if (during.endsWith("quit")) {
            running.tell("quit");
            QVERIFY(running.waitForLine("quitting"));
        }
        if (errorsFull) {
            running.tell("fill errors");
            QVERIFY(running.waitForLine("full"));
        }
        QFile record(home.path(QStringLiteral("defaults")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), QByteArray("write\n"));

        running.signal(number);
        // Not by the end's time limit: it ends by its own way, and says what it held on the way.
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), number);
        QVERIFY(running.endedInTime());
        QVERIFY(running.output().contains("listed " + QFile::encodeName(app) + '\n'));
        record.seek(0);
        QCOMPARE(record.readAll(), QByteArray("write\ndelete\n"));
        if (duringTheWrite) {
            QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("started"))));
            QTRY_VERIFY_WITH_TIMEOUT(!testsupport::stillRuns(writer), 60000);
        }
    }

    // Ctrl+C pressed again while the program ends ends it at once, as SIGINT ends any program (here its
    // end waits for the desktop's list, which at this size takes a second or more to be written). Each
    // file is whole: as it was, or as it was to become.
    void aSecondCtrlCEndsTheProgramAtOnce()
    {
        Home home;
        QVERIFY(home.isValid());
        constexpr int kOthers = 40000;
        home.writeDesktopList(kOthers);
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString last = home.bundle(QStringLiteral("Last"));
        Program handing(home.environment(QStringLiteral("run-b")), {last});
        QCOMPARE(handing.finish(), 0);
        // Written as the desktop's list is asked to take it.
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{last}, 30000);
        running.signal(SIGINT);
        QVERIFY(running.waitForLine("quitting"));
        running.signal(SIGINT);
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), SIGINT);
        // It did not come to the end of its end.
        const QByteArray rest = running.output();
        QVERIFY2(!rest.contains("listed "), rest.constData());
        QCOMPARE(home.recent(), QStringList{last});
        const Home::DesktopList desktop = home.desktopList();
        QVERIFY(desktop.read);
        QVERIFY2(desktop.size == kOthers || desktop.size == kOthers + 1, qPrintable(QString::number(desktop.size)));
    }

    // A start that waits to hand its applications to a copy that does not answer (stopped here) gives
    // up at a signal, at once rather than at the end of its wait, and tells nobody that the copy does
    // not respond.
    void aStartWaitingToHandOverEndsAtASignal_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void aStartWaitingToHandOverEndsAtASignal()
    {
        QFETCH(int, number);
        Home home;
        QVERIFY(home.isValid());
        Program running(home.environment(QStringLiteral("run-a")), QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.signal(SIGSTOP);
        ChildSetup setup;
        setup.keepErrors = true;
        Program waiting(home.environment(QStringLiteral("run-b")), {home.bundle(QStringLiteral("W"))}, setup);
        // Into its wait (minutes here): one that does not give up at the signal does not end in time.
        QVERIFY(waiting.catches(number));
        QFile address(home.ownFolder() + QStringLiteral("/instance.address"));
        QVERIFY(address.open(QIODevice::ReadOnly));
        const QString socket = QFile::decodeName(address.readAll().trimmed());
        // It has connected to the stopped program and waits for the answer.
        QTRY_VERIFY_WITH_TIMEOUT(connectionsAt(socket) > 0, 60000);
        waiting.signal(number);
        QVERIFY(waiting.ended(30000));
        running.signal(SIGCONT);
        QCOMPARE(waiting.endingSignal(), number);
        const QByteArray said = waiting.output() + waiting.errors();
        QVERIFY2(!said.contains("respond") && !said.contains("ended at once"), said.constData());
    }

    // A mark that the program listens nowhere, left by one that was killed, names a process id that may
    // be another process's now: the start that takes the lock clears it before anyone takes it for its.
    void aStartThatTakesTheLockClearsAnOldMark()
    {
        const QString name = socketName(QStringLiteral("old-mark"));
        QFile mark(name + QStringLiteral(".address"));
        QVERIFY(mark.open(QIODevice::WriteOnly));
        mark.write("nowhere " + QByteArray::number(::getpid()) + '\n');
        mark.close();
        app::SingleInstance taker(name);
        QCOMPARE(taker.handOff({}, 0), app::SingleInstance::HandOff::NoneRunning);
        QVERIFY(!mark.exists());
    }

    // A start with no lock to go by waits on whatever listens at the program's place, as long as it is
    // given; a signal ends that wait too.
    void aStartWithoutALockGivesUpAtASignal()
    {
        const QString name = socketName(QStringLiteral("lockless"));
        // No lock can be had there: what stands at its place cannot be cleared.
        QVERIFY(QDir().mkpath(name + QStringLiteral(".lock/kept")));
        const int mute = muteListener(name);
        QVERIFY(mute >= 0);
        app::SingleInstance::HandOff outcome = app::SingleInstance::HandOff::Taken;
        std::atomic<bool> over{false};
        bool gaveUp = false;
        // The end the signal sets going is not to end this test, however busy the machine.
        const int limit = platform::endLimitMs();
        platform::setEndLimitMs(3600000);
        {
            platform::EndSignals ending;
            // Given an hour: a wait that does not give up at the signal does not end in time.
            std::thread start([&] {
                outcome = app::SingleInstance(name).handOff({QStringLiteral("/x/Late.app")}, 3600000);
                over = true;
            });
            // Once the start has connected to the listener and waits for the answer.
            for (QDeadlineTimer deadline(60000); connectionsAt(name) < 1 && !deadline.hasExpired();)
                QThread::msleep(10);
            ::kill(::getpid(), SIGTERM);
            for (QDeadlineTimer deadline(60000); !over && !deadline.hasExpired();)
                QThread::msleep(10);
            gaveUp = over;
            // The listener gone, a start that still waits gives up too.
            ::close(mute);
            start.join();
        }
        // This test goes on after the signal's end.
        platform::forgetEnd();
        platform::setEndLimitMs(limit);
        QVERIFY(gaveUp);
        QCOMPARE(outcome, app::SingleInstance::HandOff::Unanswered);
    }

    // A signal while the start shows a message box (a name that is no text), before the program runs
    // its event loop: the start ends as the signal asks. It shows no further box, does not become the
    // running program and leaves nothing behind.
    void aSignalBeforeTheEventLoopEndsTheStart_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void aSignalBeforeTheEventLoopEndsTheStart()
    {
        QFETCH(int, number);
        Home home;
        QVERIFY(home.isValid());
        const QString apps = home.path(QStringLiteral("apps/"));
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_SHOWN_DIALOGS"), QStringLiteral("1"));
        ChildSetup setup;
        setup.keepErrors = true;
        // printf makes the bytes that are no text.
        Program start(environment,
                      QStringLiteral("'%1' \"$(printf '%2\\377.app')\" \"$(printf '%2\\376.app')\"")
                          .arg(home.bundle(QStringLiteral("W")), apps),
                      setup);
        QVERIFY(start.waitForLine("modal"));
        start.signal(number);
        QVERIFY(start.ended(30000));
        QCOMPARE(start.endingSignal(), number);
        QVERIFY(start.endedInTime());
        QVERIFY(!start.output().contains("modal"));
        QVERIFY(!home.listening());
        for (const QString &folder : {home.ownFolder(), home.configFolder()})
            QVERIFY2(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")), qPrintable(folder));
        QVERIFY(home.recent().isEmpty());
    }

    // Once a signal has asked the program to end, no message box comes up to wait for an answer: what
    // it would say goes to standard error.
    void noMessageBoxOnceAnEndIsAsked()
    {
        Home home;
        QVERIFY(home.isValid());
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.tell("signal, then a message");
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), SIGTERM);
        const QByteArray said = running.errors();
        QVERIFY2(said.contains("Told to say something."), said.constData());
        QVERIFY2(!said.contains("ended at once"), said.constData());
        QVERIFY(!running.output().contains("modal"));
        QVERIFY(!home.listening());
    }

    // An end that hangs is ended by its time limit, as the signal ends a program, and says so.
    void anEndThatHangsIsEndedByItsTimeLimit()
    {
        QProcess hanging;
        ChildSetup setup;
        setup.keepErrors = true;
        prepare(hanging, setup);
        hanging.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hanging-end")});
        QVERIFY(hanging.waitForReadyRead(20000));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(hanging.processId()), SIGTERM);
        QVERIFY(hanging.waitForFinished(30000));
        QCOMPARE(hanging.exitStatus(), QProcess::CrashExit);
        QCOMPARE(hanging.exitCode(), SIGTERM);
        QVERIFY(clock.elapsed() >= platform::EndSignals::kEndMs - 500);
        const QByteArray said = hanging.readAllStandardError();
        QVERIFY2(said.contains("ended at once"), said.constData());
    }

    // A helper of this test ends with the process that started it, also when that one is killed (as a
    // test is at its time limit): none runs on after its test.
    void helpersEndWithTheirTest()
    {
        QProcess starter;
        prepare(starter, {});
        starter.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--starts-helper")});
        QVERIFY(starter.waitForStarted(60000));
        for (QDeadlineTimer deadline(60000); !starter.canReadLine() && !deadline.hasExpired();)
            starter.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        bool number = false;
        const qint64 helper = starter.readLine().trimmed().toLongLong(&number);
        QVERIFY(number && helper > 0);
        const auto cleanUp = qScopeGuard([helper] {
            if (!processEnded(helper))
                ::kill(pid_t(helper), SIGKILL);
        });
        QVERIFY(!processEnded(helper));
        starter.kill();
        QVERIFY(starter.waitForFinished(60000));
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(helper), 60000);
    }

    // What the program acknowledged to a start is its own, even when it stops listening before the
    // event loop came to those paths: they reach the receiver then, once.
    void whatIsTakenIsHandedOnWhenListeningStops()
    {
        const QString name = socketName(QStringLiteral("hand-on"));
        app::SingleInstance single(name);
        QCOMPARE(single.handOff({}, 0), app::SingleInstance::HandOff::NoneRunning);
        QStringList got;
        int calls = 0;
        QVERIFY(single.listen([&](const QStringList &paths) {
            got += paths;
            ++calls;
        }));
        RawClient client;
        QVERIFY(client.connectTo(name));
        const QByteArray body = R"([{"id":"hand-on"},"/a/A.app","/b/B.app"])";
        const QByteArray message = lengthOf(quint32(body.size())) + body;
        qsizetype offset = 0;
        QVERIFY(client.push(message, offset));
        QCOMPARE(offset, message.size());
        // One turn of the event loop at a time, up to the acknowledgement: the paths are taken, and
        // their own turn has not come.
        bool acknowledged = false;
        for (QDeadlineTimer deadline(60000); !acknowledged && !deadline.hasExpired();) {
            QCoreApplication::processEvents();
            acknowledged = client.hasByte();
        }
        QVERIFY(acknowledged);
        QCOMPARE(calls, 0);
        single.stopListening();
        QCOMPARE(got, (QStringList{QStringLiteral("/a/A.app"), QStringLiteral("/b/B.app")}));
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }

    // The program gives up its files only once everything it asked for is written: a start that takes
    // its place as it ends finds the program's last addition in the desktop's list and keeps it. (At
    // this size the list's update takes a second or more: a start that read the list meanwhile would
    // write its own copy over the addition.)
    void aStartAsTheProgramEndsFindsItsLastAddition()
    {
        Home home;
        QVERIFY(home.isValid());
        constexpr int kOthers = 40000;
        home.writeDesktopList(kOthers);
        QCOMPARE(home.desktopList().size, kOthers);
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        // Quit's end is bounded too: a busy machine's end of this size does not meet the limit.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("60000"));
        Program running(environment, {QStringLiteral("--told")});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString last = home.bundle(QStringLiteral("Last")), next = home.bundle(QStringLiteral("Next"));
        Program handing(home.environment(QStringLiteral("run-b")), {last});
        QCOMPARE(handing.finish(), 0);
        // Written as the desktop's list is asked to take it.
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{last}, 30000);
        running.tell("quit");
        // Right as it stops taking hand-overs: this start waits for the program, then takes its place.
        QVERIFY(running.waitForLine("quitting"));
        Program after(home.environment(QStringLiteral("run-b")), {QStringLiteral("--told"), next});
        // Each end writes the long list: a minute or more on a busy machine under the sanitizers. (Given
        // the usual ten seconds, the start gave up waiting there and told its user the program did not
        // respond; its wait is minutes here.)
        QCOMPARE(running.finish(300000), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{next, last}), 30000);
        after.tell("quit");
        QCOMPARE(after.finish(300000), 0);
        const Home::DesktopList desktop = home.desktopList();
        QVERIFY(desktop.read);
        QStringList ours = desktop.ours;
        ours.sort();
        QCOMPARE(ours, (QStringList{last, next}));
        QCOMPARE(desktop.size, kOthers + 2);
    }

    // A name that is no valid text cannot be opened; the user hears which, the start ends with a
    // failure, and the other applications of its command line are handed over.
    void aNameThatIsNoTextIsNotLostSilently()
    {
        Home home;
        QVERIFY(home.isValid());
        Program running(home.environment(QStringLiteral("run-a")), QStringList{});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString w = home.bundle(QStringLiteral("W"));
        const QByteArray odd = QFile::encodeName(home.path(QStringLiteral("apps/"))) + "\xff.app";
        QCOMPARE(::mkdir(odd.constData(), 0700), 0);
        QCOMPARE(::mkdir((odd + "/Contents").constData(), 0700), 0);
        // printf makes the byte that is no text.
        Program start(home.environment(QStringLiteral("run-b")),
                      QStringLiteral("'%1' \"$(printf '%2\\377.app')\"").arg(w, home.path(QStringLiteral("apps/"))));
        QCOMPARE(start.finish(), 1);
        const QByteArray output = start.output();
        QVERIFY2(output.startsWith("message: The name of \"" + QFile::encodeName(home.path(QStringLiteral("apps/")))
                                   + "\xef\xbf\xbd.app\" is not valid UTF-8 text"),
                 output.constData());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{w}, 30000);
    }

    // The desktop's recent list starts the program with file addresses: the first start takes one, and a
    // later start hands one over. An address of another machine opens nothing and says nothing.
    void fileAddressesAreTakenAtStartAndHandedOver()
    {
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("Ärger und Freude")), y = home.bundle(QStringLiteral("Y 50%"));
        const auto address = [](const QString &path) { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); };
        QVERIFY(address(x).contains(QLatin1String("%C3%84rger%20und")));
        Program running(home.environment(QStringLiteral("run-a")), {address(x)});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        Program elsewhere(home.environment(QStringLiteral("run-b")),
                          {QStringLiteral("file://elsewhere") + QUrl::fromLocalFile(y).path(QUrl::FullyEncoded)});
        QCOMPARE(elsewhere.finish(), 0);
        QCOMPARE(elsewhere.output(), QByteArray());
        Program later(home.environment(QStringLiteral("run-b")), {address(y)});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{y, x}), 30000);
    }

    // A program launched from the running one gets none of its lock's or its socket's descriptors:
    // holding the lock, it would keep every later start from the program after the program ended.
    void launchedProgramsInheritNoLockOrSocket()
    {
        const Child child = startChild({QStringLiteral("--fds"), socketName(QStringLiteral("fds"))});
        QCOMPARE(child.output, QByteArray("inherited: none\n"));
        QCOMPARE(child.status, 0);
    }

    // Without HOME the program's files go under the account's home, never under "/"; an account
    // without one refuses to start.
    void withoutHomeTheAccountsHomeIsTaken()
    {
        const passwd *account = ::getpwuid(::geteuid());
        QVERIFY(account);
        const QByteArray home(account->pw_dir);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("HOME"));
        const Child child = startChild({QStringLiteral("--home")}, {}, 120000, environment);
        QCOMPARE(child.output, home + '\n');
        QCOMPARE(child.status, 0);

        if (::geteuid() != 0)
            QSKIP("only root can start a program as an account the password database does not know");
        constexpr int kUnknown = 54321;
        QVERIFY(!::getpwuid(kUnknown));
        const Child refused = startChild({QStringLiteral("--run")}, {false, -1, kUnknown}, 120000, environment);
        QCOMPARE(refused.status, 2);
        QCOMPARE(refused.output, QByteArray());
    }

    // An XDG value or TMPDIR that is no absolute path counts as unset: taken as it stands, it would lead elsewhere
    // from each start's current folder. Programs started from two folders keep their lists under the
    // home's defaults, meet there, find the lists again, and leave the folders they were started from
    // as they were. Each of those holds folders of the user's at the relative names, but for the
    // runtime folder: none is made there either.
    void relativeXdgFoldersCountAsUnset_data()
    {
        QTest::addColumn<QStringList>("settings"); // NAME=value, over a session that names no XDG folder
        QTest::newRow("relative XDG_DATA_HOME") << QStringList{QStringLiteral("XDG_DATA_HOME=share")};
        QTest::newRow("relative XDG_CONFIG_HOME") << QStringList{QStringLiteral("XDG_CONFIG_HOME=config")};
        QTest::newRow("relative XDG_CACHE_HOME") << QStringList{QStringLiteral("XDG_CACHE_HOME=cache")};
        QTest::newRow("relative XDG_RUNTIME_DIR") << QStringList{QStringLiteral("XDG_RUNTIME_DIR=run")};
        QTest::newRow("all four relative")
            << QStringList{QStringLiteral("XDG_DATA_HOME=./share"), QStringLiteral("XDG_CONFIG_HOME=config/"),
                           QStringLiteral("XDG_CACHE_HOME=cache"), QStringLiteral("XDG_RUNTIME_DIR=run")};
        // An empty value counts as unset too.
        QTest::newRow("all four relative or empty")
            << QStringList{QStringLiteral("XDG_DATA_HOME="), QStringLiteral("XDG_CONFIG_HOME=config"),
                           QStringLiteral("XDG_CACHE_HOME="), QStringLiteral("XDG_RUNTIME_DIR=run")};
        // The socket's folder would be made there, and Qt's runtime folder.
        QTest::newRow("relative TMPDIR") << QStringList{QStringLiteral("TMPDIR=tmp")};
    }
    void relativeXdgFoldersCountAsUnset()
    {
        QFETCH(QStringList, settings);
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = home.bareEnvironment();
        for (const QString &setting : settings)
            environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        ChildSetup here, there;
        here.folder = home.path(QStringLiteral("here"));
        there.folder = home.path(QStringLiteral("there"));
        for (const QString &folder : {here.folder, there.folder})
            for (const char *inside : {"share", "config", "cache", "tmp"}) {
                const QByteArray path = QFile::encodeName(folder) + '/' + inside;
                QVERIFY(QDir().mkpath(QFile::decodeName(path)));
                QCOMPARE(::chmod(path.constData(), 0700), 0);
            }
        const QStringList before = testsupport::treeOf(here.folder) + testsupport::treeOf(there.folder);
        const QString data = QStringLiteral(".local/share");
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y")),
                      z = home.bundle(QStringLiteral("Z"));

        Program first(environment, {QStringLiteral("--told"), x}, here);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(data), QStringList{x}, 30000);
        Program second(environment, {y}, there);
        QCOMPARE(second.finish(), 0);
        QCOMPARE(second.output(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(data), (QStringList{y, x}), 30000);
        first.tell("quit");
        QCOMPARE(first.finish(), 0);
        Program third(environment, {QStringLiteral("--told"), z}, there);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(data), (QStringList{z, y, x}), 30000);
        QVERIFY(QFileInfo::exists(home.path(QStringLiteral(".config/")) + QLatin1String(identity::kBundleIdentifier)
                                  + QStringLiteral("/instance.lock")));
        third.tell("quit");
        QCOMPARE(third.finish(), 0);

        QStringList desktop = home.desktopList(data).ours;
        desktop.sort();
        QCOMPARE(desktop, (QStringList{x, y, z}));
        QCOMPARE(testsupport::treeOf(here.folder) + testsupport::treeOf(there.folder), before);
    }

    // A home or XDG folder whose name is no UTF-8 text ("café" in Latin-1): the lists are those in the
    // folder the environment names, byte for byte, read and written there; nothing is made under the
    // name with U+FFFD in its place.
    void aFolderNamedInLatin1IsUsedAsItIs_data()
    {
        QTest::addColumn<QByteArrayList>("variables"); // each names a folder in the Latin-1 one
        QTest::newRow("HOME") << QByteArrayList{"HOME"};
        QTest::newRow("XDG_DATA_HOME and XDG_CONFIG_HOME") << QByteArrayList{"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    }
    void aFolderNamedInLatin1IsUsedAsItIs()
    {
        QFETCH(QByteArrayList, variables);
        Home home;
        QVERIFY(home.isValid());
        const QByteArray latin1 = QFile::encodeName(home.path()) + "/caf\xe9";
        // QTemporaryDir removes no name that is not text.
        const auto removeLatin1 = qScopeGuard([&latin1] {
            ::nftw(latin1.constData(), [](const char *path, const struct stat *, int, FTW *) { return ::remove(path); }, 16,
                   FTW_DEPTH | FTW_PHYS);
        });
        QList<std::pair<QByteArray, QByteArray>> set;
        for (const QByteArray &variable : variables)
            set.append({variable, variable == "HOME" ? latin1 : latin1 + '/' + variable.toLower()});
        const QByteArray data = variables.contains("HOME") ? latin1 + "/.local/share" : latin1 + "/xdg_data_home";
        const QByteArray own = data + '/' + identity::kBundleIdentifier;
        const auto makeFolders = [](const QByteArray &path) {
            for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1))
                ::mkdir(path.left(slash).constData(), 0700);
            return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
        };
        const auto contentAt = [](const QByteArray &path) {
            QFile file;
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                return QByteArray();
            return file.readAll();
        };
        // The list an earlier run left there.
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        QVERIFY(makeFolders(own));
        {
            QFile list;
            const int fd = ::open((own + "/OWRecentItems.json").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0 && list.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            list.write(OW_Sandbox_Kit::listText({x}, OW_Sandbox_Kit::kMaxJsonFileSize));
        }

        Program program(home.bareEnvironment(), set, {QStringLiteral("--told"), y});
        QVERIFY(program.comesToHold(x));
        QVERIFY(program.comesToHold(y));
        program.tell("quit");
        QCOMPARE(program.finish(), 0);
        const QByteArray list = contentAt(own + "/OWRecentItems.json");
        QVERIFY2(list.indexOf(QFile::encodeName(y)) >= 0 && list.indexOf(QFile::encodeName(y)) < list.indexOf(QFile::encodeName(x)),
                 list.constData());
        QVERIFY(contentAt(data + "/recently-used.xbel").contains("/Y.app"));
        struct stat info {};
        QCOMPARE(::lstat((QFile::encodeName(home.path()) + "/caf\xef\xbf\xbd").constData(), &info), -1);
    }

    // A save cut off by a kill leaves its own file beside the stored file (".<name>.parlomat-XXXXXX"):
    // the next start that holds the lock removes those of the preferences, the recent list, the
    // desktop's list and the address files. Other names, however alike, stay; so does another user's
    // file of that form, and what is no regular file.
    void whatCutOffSavesLeftIsSweptAtStart()
    {
        Home home;
        QVERIFY(home.isValid());
        const QString own = home.ownFolder(), config = home.configFolder(), data = home.path(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(own) && QDir().mkpath(config));
        const QStringList leftovers{own + QStringLiteral("/.OWRecentItems.json.parlomat-AbC123"),
                                    config + QStringLiteral("/.preferences.json.parlomat-xYz789"),
                                    data + QStringLiteral("/.recently-used.xbel.parlomat-Q1w2E3"),
                                    own + QStringLiteral("/.instance.address.parlomat-aB3dE6"),
                                    config + QStringLiteral("/.instance.address.parlomat-Zz9Yy8")};
        QStringList others{own + QStringLiteral("/.OWRecentItems.json.parlomat-AbC12"),
                           own + QStringLiteral("/.instance.address.parlomat-aB3dE"),
                           config + QStringLiteral("/instance.address.parlomat-Zz9Yy8"),
                           own + QStringLiteral("/OWRecentItems.json.parlomat-AbC123"),
                           config + QStringLiteral("/.other.json.parlomat-AbC123"),
                           data + QStringLiteral("/.recently-used.xbel.AbC123")};
        for (const QString &path : leftovers + others)
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), path, {}, "{\"cut"));
        if (::geteuid() == 0) {
            const QString foreign = config + QStringLiteral("/.preferences.json.parlomat-NoBody");
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), foreign, {}, "{\"cut"));
            QVERIFY(testsupport::giveToOrdinaryUser(foreign));
            const QString theirs = own + QStringLiteral("/.instance.address.parlomat-NoBody");
            QVERIFY(testsupport::plantInPlace(QStringLiteral("plain"), theirs, {}, "/cut"));
            QVERIFY(testsupport::giveToOrdinaryUser(theirs));
            others << foreign << theirs;
        }
        const QString folder = config + QStringLiteral("/.instance.address.parlomat-Folder");
        QVERIFY(QDir().mkpath(folder));
        others << folder;

        Program program(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")});
        program.tell("ready");
        QVERIFY(program.waitForLine("ready"));
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : std::as_const(others))
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        program.tell("quit");
        QCOMPARE(program.finish(), 0);
    }

    // A HOME that is no absolute path names no folder: nothing that belongs under it is stored, and
    // standard error says why, once. An absolute XDG value still holds.
    void aRelativeHomeStoresNothingUnderIt_data()
    {
        QTest::addColumn<QString>("data"); // XDG_DATA_HOME, a folder of the test's home; empty: unset
        QTest::newRow("no XDG folder") << QString();
        QTest::newRow("an absolute XDG_DATA_HOME") << QStringLiteral("data");
    }
    void aRelativeHomeStoresNothingUnderIt()
    {
        QFETCH(QString, data);
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = home.bareEnvironment();
        environment.insert(QStringLiteral("HOME"), QStringLiteral("home"));
        if (!data.isEmpty())
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path(data));
        ChildSetup setup;
        setup.folder = home.path(QStringLiteral("here"));
        setup.keepErrors = true;
        QVERIFY(QDir().mkpath(setup.folder));
        const QString x = home.bundle(QStringLiteral("X"));

        Program program(environment, {QStringLiteral("--told"), x}, setup);
        QVERIFY(program.comesToHold(x));
        program.tell("quit");
        QCOMPARE(program.finish(), 0);

        QCOMPARE(program.errors().count("HOME (\"home\") is no absolute path"), 1);
        QCOMPARE(testsupport::treeOf(setup.folder), QStringList());
        if (!data.isEmpty()) {
            QCOMPARE(home.recent(data), QStringList{x});
            QCOMPARE(home.desktopList(data).ours, QStringList{x});
        }
    }

    // Looking for the running program makes nothing: a start that hands over leaves no folder in the
    // temporary folder or the cache folder, wherever the program listens; only the program that
    // listens makes its socket's folder. A runtime folder that others can write into takes no socket.
    // Where every path is too long for a socket address, the program still listens, and the start
    // hands over at once, not after waiting for a program that listens nowhere.
    void aStartThatHandsOverMakesNoFolder_data()
    {
        QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR: a folder of the home; "-": unset
        QTest::addColumn<int>("runtimeMode");
        QTest::addColumn<bool>("tmpTaken");    // a file stands at the private folder's name in the temporary folder
        QTest::addColumn<bool>("deep");        // HOME, TMPDIR and the runtime folder in Home::deep()
        QTest::addColumn<QString>("listensIn"); // the folder of the home (or of deep()) where the program's socket is
        const QString own = QLatin1String(identity::kBundleIdentifier) + QStringLiteral("-%1").arg(::geteuid());
        QTest::newRow("in the runtime folder") << "run-a" << 0700 << false << false << "run-a";
        QTest::newRow("no runtime folder: in the temporary folder") << "-" << 0700 << false << false << QStringLiteral("tmp/") + own;
        QTest::newRow("an empty XDG_RUNTIME_DIR") << "" << 0700 << false << false << QStringLiteral("tmp/") + own;
        QTest::newRow("in the cache folder") << "-" << 0700 << true << false << QStringLiteral(".cache/") + own;
        QTest::newRow("a runtime folder its group can write: in the temporary folder")
            << "run-a" << 0770 << false << false << QStringLiteral("tmp/") + own;
        QTest::newRow("a runtime folder all can write: in the temporary folder")
            << "run-a" << 0777 << false << false << QStringLiteral("tmp/") + own;
        QTest::newRow("a runtime path too long: in the temporary folder")
            << QString(120, QLatin1Char('r')) << 0700 << false << false << QStringLiteral("tmp/") + own;
        QTest::newRow("long paths: in the runtime folder") << "run-a" << 0700 << false << true << "run-a";
        QTest::newRow("long paths: in the cache folder") << "-" << 0700 << true << true << QStringLiteral(".cache/") + own;
    }
    void aStartThatHandsOverMakesNoFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(int, runtimeMode);
        QFETCH(bool, tmpTaken);
        QFETCH(bool, deep);
        QFETCH(QString, listensIn);
        Home home;
        QVERIFY(home.isValid());
        const QString base = deep ? home.deep() : home.path();
        QProcessEnvironment environment = home.bareEnvironment();
        environment.insert(QStringLiteral("HOME"), base);
        environment.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path(QStringLiteral("data")));
        if (runtime != QLatin1String("-"))
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.isEmpty() ? runtime : base + QLatin1Char('/') + runtime);
        if (!runtime.isEmpty() && runtime != QLatin1String("-")) {
            QVERIFY(QDir().mkpath(base + QLatin1Char('/') + runtime));
            QCOMPARE(::chmod(QFile::encodeName(base + QLatin1Char('/') + runtime).constData(), mode_t(runtimeMode)), 0);
        }
        const QString tmp = base + QStringLiteral("/tmp"), cache = base + QStringLiteral("/.cache");
        if (tmpTaken)
            QVERIFY(QFile(tmp + QLatin1Char('/') + QLatin1String(identity::kBundleIdentifier)
                          + QStringLiteral("-%1").arg(::geteuid()))
                        .open(QIODevice::WriteOnly));
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));

        Program running(environment, {x});
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        QFile address(home.ownFolder() + QStringLiteral("/instance.address"));
        QVERIFY(address.open(QIODevice::ReadOnly));
        // Where the socket it names is, however it is named.
        const QString socket = QFile::decodeName(address.readAll().trimmed());
        QVERIFY2(QFileInfo(socket).canonicalPath() == QFileInfo(base + QLatin1Char('/') + listensIn).canonicalFilePath(),
                 qPrintable(socket));
        const QStringList before = testsupport::treeOf(tmp) + testsupport::treeOf(cache);
        const bool cacheBefore = QFileInfo::exists(cache);

        // A start that waited for a living program that does not answer would not end in time: its wait
        // is minutes here (see runProgram).
        Program later(environment, {y});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{y, x}), 30000);
        QCOMPARE(testsupport::treeOf(tmp) + testsupport::treeOf(cache), before);
        QCOMPARE(QFileInfo::exists(cache), cacheBefore);
    }

    // The running program could make its socket nowhere (every place taken, or every path too long for
    // a socket address with no /proc to name it short): it says so once, runs on as the only one, and
    // a later start tells its user at once that it does not respond, instead of waiting in vain.
    void aStartToAProgramThatListensNowhereIsToldAtOnce_data()
    {
        QTest::addColumn<bool>("deep"); // HOME, TMPDIR and the runtime folder in Home::deep(), and no /proc/<pid>/fd
        QTest::addColumn<bool>("decoys"); // /proc/<pid>/fd/<n> are folders of their own, none the one held open
        QTest::addColumn<QByteArray>("said");
        const QByteArray tooLong("no socket address fits (the paths are too long, and /proc cannot shorten them)");
        QTest::newRow("every place taken") << false << false << QByteArray("no place for the socket");
        QTest::newRow("every path too long, no /proc/<pid>/fd") << true << false << tooLong;
        // A socket made there would be nowhere a start looks.
        QTest::newRow("every path too long, /proc/<pid>/fd leads elsewhere") << true << true << tooLong;
    }
    void aStartToAProgramThatListensNowhereIsToldAtOnce()
    {
        QFETCH(bool, deep);
        QFETCH(bool, decoys);
        QFETCH(QByteArray, said);
        if (deep && !canHideProc())
            QSKIP("needs root and mount namespaces to start a program without /proc/<pid>/fd");
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = deep ? home.deepEnvironment() : home.bareEnvironment();
        if (!deep) {
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path(QStringLiteral("config")));
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path(QStringLiteral("data")));
            const QString own = QLatin1String(identity::kBundleIdentifier) + QStringLiteral("-%1").arg(::geteuid());
            QVERIFY(QDir().mkpath(home.path(QStringLiteral(".cache"))));
            for (const QString &taken : {home.path(QStringLiteral("tmp/")) + own, home.path(QStringLiteral(".cache/")) + own})
                QVERIFY(QFile(taken).open(QIODevice::WriteOnly));
        }
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        ChildSetup setup;
        setup.keepErrors = true;
        setup.noProc = deep;
        setup.decoyProc = decoys;

        Program running(environment, {QStringLiteral("--told"), x}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        // It says so where later starts look, naming no socket.
        QFile address(home.ownFolder() + QStringLiteral("/instance.address"));
        QVERIFY(address.open(QIODevice::ReadOnly));
        const QByteArray where = address.readAll();
        QVERIFY2(where.startsWith("nowhere "), where.constData());
        // At once: its wait for a program that does not answer is minutes here (see runProgram).
        Program later(environment, {y});
        QCOMPARE(later.finish(), 1);
        QVERIFY(later.output().startsWith("message: Ubrel Parlomat is already running but does not respond"));

        running.tell("quit");
        QCOMPARE(running.finish(), 0);
        QCOMPARE(home.recent(), QStringList{x});
        const QByteArray errors = running.errors();
        QVERIFY2(errors.count(said + "; later starts cannot hand over to this program") == 1, errors.constData());
        QVERIFY(!home.listening());
    }

    // A runtime folder of another user's (XDG_RUNTIME_DIR kept over "su", say), though no one else can
    // write into it, is not the user's: whatever its owner has listen there at the program's name is
    // never handed anything. The program listens elsewhere, and a later start hands over to it. Root
    // runs the program as nobody, the folder root's own.
    void anotherUsersRuntimeFolderIsNotUsed()
    {
        if (::geteuid() != 0)
            QSKIP("only root can start a program as another user");
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        QVERIFY(testsupport::handOverToOrdinaryUser(home.path()));
        QTemporaryDir theirs(QDir::tempPath() + QStringLiteral("/parlomat-theirs-XXXXXX"));
        QVERIFY(theirs.isValid());
        QCOMPARE(::chmod(QFile::encodeName(theirs.path()).constData(), 0755), 0);
        // Where the program's socket would be, were the folder the user's.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(theirs.path()));
        const QString place = app::SingleInstance::socketPlace(0, home.ownFolder() + QStringLiteral("/instance.lock"));
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY2(place.startsWith(theirs.path() + QLatin1Char('/')), qPrintable(place));
        const int stranger = muteListener(place);
        QVERIFY(stranger >= 0);
        const auto closeStranger = qScopeGuard([stranger] { ::close(stranger); });
        QCOMPARE(::chmod(QFile::encodeName(place).constData(), 0777), 0);
        QProcessEnvironment environment = home.environment(QString());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), theirs.path());
        environment.insert(QStringLiteral("TMPDIR"), home.path(QStringLiteral("tmp")));
        ChildSetup user;
        user.asNobody = true;

        // (Read as text: root reads no file of the user's as its own.)
        const auto taken = [&home](const QString &bundle) {
            return home.desktopRecent().contains(QUrl::fromLocalFile(bundle).toEncoded());
        };

        Program running(environment, {QStringLiteral("--told"), x}, user);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && taken(x), 30000);
        Program later(environment, {y}, user);
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(taken(y), 30000);
        running.tell("quit");
        QCOMPARE(running.finish(), 0);
        QCOMPARE(connectionsAt(place), 0);
    }

    // A socket whose path fits a socket address is named by that path, never through /proc: a program
    // where /proc shows none of its open folders (a sandbox of its own) listens all the same, and a later
    // start hands over to it.
    void aSocketPathThatFitsIsNamedAsItIs()
    {
        if (!canHideProc())
            QSKIP("needs root and mount namespaces to start a program without /proc/<pid>/fd");
        Home home;
        QVERIFY(home.isValid());
        const QString x = home.bundle(QStringLiteral("X")), y = home.bundle(QStringLiteral("Y"));
        ChildSetup withoutProc;
        withoutProc.noProc = true;

        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told"), x}, withoutProc);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening() && home.recent() == QStringList{x}, 30000);
        QFile address(home.ownFolder() + QStringLiteral("/instance.address"));
        QVERIFY(address.open(QIODevice::ReadOnly));
        const QByteArray socket = address.readAll().trimmed();
        QVERIFY2(socket.startsWith(QFile::encodeName(home.path(QStringLiteral("run-a/")))), socket.constData());
        Program later(home.environment(QStringLiteral("run-b")), {y});
        QCOMPARE(later.finish(), 0);
        QCOMPARE(later.output(), QByteArray());
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), (QStringList{y, x}), 30000);
        running.tell("quit");
        QCOMPARE(running.finish(), 0);
    }

    // One message is taken once: sent again (its first connection dropped after it was read) it is
    // answered but not taken again; the same path in a message of a later start is taken again.
    void aMessageSentAgainIsTakenOnce()
    {
        const QString name = socketName(QStringLiteral("again"));
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        const auto message = [](const char *id) {
            const QByteArray body = QByteArray("[{\"id\":\"") + id + "\"},\"/x/A.app\"]";
            return lengthOf(quint32(body.size())) + body;
        };
        QThread *thread = QThread::create([&] {
            exchange(name, message("one"));
            exchange(name, message("one"));
            exchange(name, message("two"));
        });
        thread->start();
        while (!thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delete thread;
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 60000);
        // Every message was answered, so whatever was taken is queued already: none comes later.
        QCoreApplication::processEvents();
        QCOMPARE(received, (QStringList{QStringLiteral("/x/A.app"), QStringLiteral("/x/A.app")}));
    }

    // A start that gave up before the program came to its message has told its user nothing was taken.
    void aMessageWhoseSenderLeftIsNotTaken()
    {
        const QString name = socketName(QStringLiteral("left"));
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        {
            // Sent and closed while this program's event loop did not run.
            RawClient client;
            QVERIFY(client.connectTo(name));
            const QByteArray body = "[\"/x/Gone.app\"]";
            qsizetype sent = 0;
            QVERIFY(client.push(lengthOf(quint32(body.size())) + body, sent));
        }
        // The program came to it and let it go.
        QTRY_COMPARE_WITH_TIMEOUT(connectionsAt(name), 0, 60000);
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/Present.app")}));
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("/x/Present.app")}, 60000);
    }

    // A signal that a message box took after the hand-over, before the program ran its event loop
    // (where an end asked for earlier is forgotten): the program still ends as the signal asks, by its
    // own way, and leaves nothing behind.
    void aSignalTakenBeforeTheEventLoopStillEndsTheProgram()
    {
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_SHOWN_DIALOGS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_BOX_AS_THE_WINDOW_SHOWS"), QStringLiteral("1"));
        ChildSetup setup;
        setup.keepErrors = true;
        Program start(environment, QStringList{home.bundle(QStringLiteral("W"))}, setup);
        QVERIFY(start.waitForLine("modal"));
        QVERIFY(home.listening());
        start.signal(SIGHUP);
        QVERIFY(start.ended(30000));
        QCOMPARE(start.endingSignal(), SIGHUP);
        QVERIFY(start.endedInTime());
        QVERIFY(!home.listening());
        for (const QString &folder : {home.ownFolder(), home.configFolder()})
            QVERIFY2(!QFileInfo::exists(folder + QStringLiteral("/instance.lock")), qPrintable(folder));
    }

    // A signal during an update check whose name lookup never ends: the program ends as the signal ends
    // a program, once what it holds is written, and nothing on its way waits for the lookup: also when
    // standard error is a pipe that takes nothing more.
    void aSignalDuringAHangingLookupEndsWithinTheBound_data()
    {
        QTest::addColumn<bool>("errorsFull");
        QTest::newRow("standard error read") << false;
        QTest::newRow("standard error a full pipe") << true;
    }

    void aSignalDuringAHangingLookupEndsWithinTheBound()
    {
        QFETCH(bool, errorsFull);
        Home home;
        QVERIFY(home.isValid());
        DeadNameServer server(home.path());
        if (!server.isValid())
            QSKIP("needs root and mount namespaces");
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_LOOKUPS"), home.path());
        for (const char *proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.remove(QLatin1String(proxy));
        if (errorsFull)
            environment.insert(QStringLiteral("PARLOMAT_TEST_ERRORS_TO_A_PIPE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QString::number(platform::EndSignals::kEndMs));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment, {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString app = home.bundle(QStringLiteral("Checked"));
        Program handing(home.environment(QStringLiteral("run-b")), {app});
        QCOMPARE(handing.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{app}, 30000);
        running.tell("check");
        QVERIFY(server.asked(30000));
        if (errorsFull) {
            running.tell("fill errors");
            QVERIFY(running.waitForLine("full"));
        }
        running.signal(SIGTERM);
        // The lookup would hold the end for minutes.
        QVERIFY(running.ended(20000));
        QCOMPARE(running.endingSignal(), SIGTERM);
        QCOMPARE(home.recent(), QStringList{app});
        QVERIFY(!home.listening());
        // By its own way: nothing waits for the lookup.
        if (!errorsFull)
            QVERIFY(running.endedInTime());
    }

    // An end with no search since the start, the window where it was, leaves the stored preferences
    // alone: not saved again (the same bytes in the same file, unchanged since), by Quit, a signal or
    // the main window's close alike.
    void anEndWithoutASearchLeavesThePreferencesAlone_data()
    {
        QTest::addColumn<QByteArray>("told"); // what the user does; empty: the signal ends it
        QTest::addColumn<int>("number");
        QTest::newRow("Quit") << QByteArray("quit") << 0;
        QTest::newRow("the main window closed") << QByteArray("close") << 0;
        QTest::newRow("SIGTERM") << QByteArray() << int(SIGTERM);
    }
    void anEndWithoutASearchLeavesThePreferencesAlone()
    {
        QFETCH(QByteArray, told);
        QFETCH(int, number);
        Home home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.configFolder()));
        const QString path = home.configFolder() + QStringLiteral("/preferences.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(R"({"RecentSearches":"Neu,Aust","MaximumRecentSearchItems":20})") > 0);
        }
        // A first run keeps the window's frame.
        {
            Program first(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")});
            QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
            first.tell("quit");
            QCOMPARE(first.finish(), 0);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        file.close();
        QVERIFY2(stored.contains("Neu,Aust") && stored.contains("Frame"), stored.constData());
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        ChildSetup setup;
        setup.keepErrors = true;
        Program running(home.environment(QStringLiteral("run-a")), {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.tell("ready");
        QVERIFY(running.waitForLine("ready"));
        if (told.isEmpty())
            running.signal(number);
        else
            running.tell(told);
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), number);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // The end's time limit ends the program as its first signal ends a program, whichever of the three
    // it is, and says so; also when standard error takes nothing more.
    void anEndThatHangsIsEndedAsItsSignalEndsIt_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("errorsFull");
        for (const auto &[number, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
            QTest::addRow("%s", name) << number << false;
            QTest::addRow("%s, standard error full", name) << number << true;
        }
    }

    void anEndThatHangsIsEndedAsItsSignalEndsIt()
    {
        QFETCH(int, number);
        QFETCH(bool, errorsFull);
        QProcess hanging;
        ChildSetup setup;
        setup.keepErrors = true;
        prepare(hanging, setup);
        if (errorsFull) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PARLOMAT_TEST_ERRORS_TO_A_PIPE"), QStringLiteral("full"));
            hanging.setProcessEnvironment(environment);
        }
        hanging.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hanging-end")});
        QVERIFY(hanging.waitForReadyRead(20000));
        ::kill(pid_t(hanging.processId()), number);
        const bool ended = hanging.waitForFinished(30000);
        if (!ended) {
            hanging.kill();
            hanging.waitForFinished();
        }
        QVERIFY(ended);
        QCOMPARE(hanging.exitStatus(), QProcess::CrashExit);
        QCOMPARE(hanging.exitCode(), number);
        if (!errorsFull) {
            const QByteArray said = hanging.readAllStandardError();
            QVERIFY2(said.contains("ended at once"), said.constData());
        }
    }

    // Quit, or closing the main window, while an update check waits on a name server that never
    // answers: the program ends by its own way, without waiting for the lookup (the resolver would hold
    // it for half a minute or more) and without its time limit.
    void anEndDuringAHangingLookupDoesNotWaitForIt_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("Quit") << QByteArray("quit");
        // The update window, then the main window.
        QTest::newRow("the windows closed") << QByteArray("close all");
    }

    void anEndDuringAHangingLookupDoesNotWaitForIt()
    {
        QFETCH(QByteArray, command);
        Home home;
        QVERIFY(home.isValid());
        DeadNameServer server(home.path());
        if (!server.isValid())
            QSKIP("needs root and mount namespaces");
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_LOOKUPS"), home.path());
        for (const char *proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.remove(QLatin1String(proxy));
        // A busy machine's end does not meet the limit: the limit would say so.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("15000"));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment, {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString app = home.bundle(QStringLiteral("Checked"));
        Program handing(home.environment(QStringLiteral("run-b")), {app});
        QCOMPARE(handing.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{app}, 30000);
        running.tell("check");
        QVERIFY(server.asked(30000));
        running.tell(command);
        QCOMPARE(running.finish(20000), 0);
        QVERIFY(running.endedInTime());
        QVERIFY(running.output().contains("listed " + QFile::encodeName(app) + '\n'));
        QCOMPARE(home.recent(), QStringList{app});
        QVERIFY(!home.listening());
    }

    // Once a signal has begun the end, a second one during Qt's own teardown (a logout's SIGTERM and
    // SIGHUP back to back) changes nothing: the program comes to the end of its end and then ends as
    // the first signal ends a program. (The teardown here waits until the test lets it go on.)
    void aSecondSignalDuringTheTeardownChangesNothing_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGTERM, then SIGHUP") << int(SIGTERM) << int(SIGHUP);
        QTest::newRow("SIGHUP, then SIGTERM") << int(SIGHUP) << int(SIGTERM);
        QTest::newRow("SIGINT, then SIGHUP") << int(SIGINT) << int(SIGHUP);
    }

    void aSecondSignalDuringTheTeardownChangesNothing()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        Home home;
        QVERIFY(home.isValid());
        const QString go = home.path(QStringLiteral("go"));
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        environment.insert(QStringLiteral("PARLOMAT_TEST_TEARDOWN_WAITS"), go);
        // The limit is not what ends it here, however busy the machine.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("60000"));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment, {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.signal(first);
        QVERIFY(running.waitForLine("teardown"));
        running.signal(second);
        QVERIFY(QFile(go).open(QIODevice::WriteOnly));
        QVERIFY(running.ended(30000));
        QCOMPARE(running.endingSignal(), first);
        QVERIFY(running.endedInTime());
        QVERIFY(!home.listening());
    }

    // An end without a signal (Quit) is bounded as a signal's end is: a teardown that hangs is cut short
    // by the time limit, which says so. A signal during it ends the program as that signal, by the same
    // limit.
    void aQuitWhoseTeardownHangsIsEndedByTheLimit_data()
    {
        QTest::addColumn<int>("then"); // a signal during the teardown; 0: none
        QTest::newRow("Quit") << 0;
        QTest::newRow("Quit, then SIGHUP") << int(SIGHUP);
    }

    void aQuitWhoseTeardownHangsIsEndedByTheLimit()
    {
        QFETCH(int, then);
        Home home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        // Never let go on; the limit as the program has it (a test child's is longer).
        environment.insert(QStringLiteral("PARLOMAT_TEST_TEARDOWN_WAITS"), home.path(QStringLiteral("go")));
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QString::number(platform::EndSignals::kEndMs));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment, {QStringLiteral("--told")}, setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        running.tell("quit");
        QVERIFY(running.waitForLine("teardown"));
        if (then != 0)
            running.signal(then);
        // The teardown would wait for a minute.
        if (then == 0) {
            QCOMPARE(running.finish(40000), 0);
        } else {
            QVERIFY(running.ended(40000));
            QCOMPARE(running.endingSignal(), then);
        }
        const QByteArray said = running.errors();
        QVERIFY2(said.contains("ended at once"), said.constData());
    }

    // At a signal, the override's removal may take what is left of the end's bound: a removal slower
    // than a second (a busy machine) still removes it, during the write as during the pause after the
    // start.
    void aSlowRemovalAtASignalStillRemovesTheOverride_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("duringTheWrite");
        QTest::newRow("SIGTERM during the write") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP during the pause after the start") << int(SIGHUP) << false;
    }

    void aSlowRemovalAtASignalStillRemovesTheOverride()
    {
        QFETCH(int, number);
        QFETCH(bool, duringTheWrite);
        Home home;
        QVERIFY(home.isValid());
        // The start and anything else goes at once.
        QVERIFY(QFile(home.path(QStringLiteral("go"))).open(QIODevice::WriteOnly));
        // The preferences tool: a write notes itself at once (and takes a minute during the write); a
        // removal takes a second and a half, then notes itself.
        const QString script = home.path(QStringLiteral("slow-removal"));
        {
            QFile file(script);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray record = platform::shellQuote(home.path(QStringLiteral("defaults"))).toUtf8();
            const QByteArray writing = platform::shellQuote(home.path(QStringLiteral("writing"))).toUtf8();
            file.write("if [ \"$1\" = write ]; then\n"
                       "  printf 'write\\n' >> " + record + "\n"
                       + (duringTheWrite ? "  echo $$ > " + writing + "\n"
                                           "  i=0; while [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                         : QByteArray())
                       + "  exit 0\n"
                         "fi\n"
                         "sleep 1.5\n"
                         "printf '%s\\n' \"$1\" >> " + record + "\n");
        }
        QProcessEnvironment environment = home.environment(QStringLiteral("run-a"));
        // What a busy machine takes besides the removal does not meet the limit.
        environment.insert(QStringLiteral("PARLOMAT_TEST_END_LIMIT_MS"), QStringLiteral("30000"));
        ChildSetup setup;
        setup.keepErrors = true;
        Program running(environment,
                        {QStringLiteral("--told"), QStringLiteral("--open"), slowOpenTool(home), QStringLiteral("--defaults"),
                         QStringLiteral("/bin/sh ") + platform::shellQuote(script)},
                        setup);
        QTRY_VERIFY_WITH_TIMEOUT(home.listening(), 30000);
        const QString app = home.bundle(QStringLiteral("Light"));
        Program handing(home.environment(QStringLiteral("run-b")), {app});
        QCOMPARE(handing.finish(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(home.recent(), QStringList{app}, 30000);
        running.tell("dark");
        running.tell("run");
        if (duringTheWrite)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(home.path(QStringLiteral("writing"))), 30000);
        else
            QVERIFY(running.waitForLine("pause"));
        running.signal(number);
        QVERIFY(running.ended(60000));
        QCOMPARE(running.endingSignal(), number);
        QVERIFY(running.endedInTime());
        QFile record(home.path(QStringLiteral("defaults")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), QByteArray("write\ndelete\n"));
    }
};

// --- child modes: other starts of the program, each a process of its own ---

namespace {

// The running program: prints "ready", then "took <path>" for each path handed over, and after each
// hand-over stays busy for the milliseconds given; ends when its standard input closes. Name "-": at
// the program's own places.
int runInstance(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const int busyMs = argc > 3 ? std::atoi(argv[3]) : 0;
    auto single = name == QLatin1String("-") ? std::make_unique<app::SingleInstance>()
                                             : std::make_unique<app::SingleInstance>(name);
    if (single->handOff({}, 0) != app::SingleInstance::HandOff::NoneRunning)
        return 2;
    const bool listening = single->listen([busyMs](const QStringList &paths) {
        for (const QString &path : paths)
            std::printf("took %s\n", qPrintable(path));
        std::fflush(stdout);
        QThread::msleep(busyMs);
    });
    std::printf(listening ? "ready\n" : "not listening\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0)
            application.quit();
    });
    const int status = application.exec();
    single.reset();
    return status;
}

// A later start as the program makes it: prints what became of it.
int runStart(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    app::SingleInstance single(QString::fromLocal8Bit(argv[2]));
    const auto outcome = single.handOff({QString::fromLocal8Bit(argv[3])}, 60000);
    if (outcome != app::SingleInstance::HandOff::NoneRunning) {
        std::printf(outcome == app::SingleInstance::HandOff::Taken ? "taken\n" : "unanswered\n");
        return 0;
    }
    std::printf("none running, %s\n", single.listen([](const QStringList &) {}) ? "listening" : "alone");
    return 0;
}

// The program's own start with a path, its dialogs recorded.
int runAppStart(int argc, char **argv)
{
    testsupport::FakeDialogs dialogs;
    platform::ScopedFake<platform::Dialogs> fake(dialogs);
    std::unique_ptr<App> application = startup::createApplication(argc, argv);
    app::SingleInstance single(QString::fromLocal8Bit(argv[2]));
    int status = 0;
    const bool runs = startup::openApplication(*application, single, {QString::fromLocal8Bit(argv[3])}, &status);
    std::printf("%s; window %d; message: %s\n", runs ? "runs" : "ended", ui::existingInstance<Window1>() != nullptr,
                qPrintable(dialogs.messages.join(QLatin1Char('|'))));
    return status;
}

// Says "modal" once a modal window is up, from the loop that window runs.
void announceModal()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (!QApplication::activeModalWidget())
            return;
        std::printf("modal\n");
        std::fflush(stdout);
        timer->deleteLater();
    });
    timer->start(20);
}

// Says "modal" each time another modal window is up, also before the program runs its event loop
// (from the loop of the window itself).
void announceEachModal()
{
    qAddPreRoutine([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            auto *timer = new QTimer(qApp);
            auto *last = new QPointer<QWidget>;
            QObject::connect(timer, &QObject::destroyed, [last] { delete last; });
            QObject::connect(timer, &QTimer::timeout, [last] {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal || modal == *last)
                    return;
                *last = modal;
                std::printf("modal\n");
                std::fflush(stdout);
            });
            timer->start(20);
        }, Qt::QueuedConnection);
    });
}

// Fills standard error to the brim, without waiting: it takes nothing more.
bool fillErrors()
{
    // A description of its own, so that standard error itself still blocks.
    const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    static const char page[4096] = {};
    while (::write(fd, page, sizeof page) > 0) {
    }
    while (::write(fd, page, 1) > 0) {
    }
    const bool full = errno == EAGAIN;
    ::close(fd);
    return full;
}

// For a test (PARLOMAT_TEST_ERRORS_TO_A_PIPE): standard error becomes a pipe that nobody reads, whose
// other end this process holds; "full": filled at once.
void errorsToAPipe(bool full)
{
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDERR_FILENO) < 0)
        ::_exit(97);
    ::close(ends[1]);
    if (full && !fillErrors())
        ::_exit(97);
}

// For a test (PARLOMAT_TEST_BOX_AS_THE_WINDOW_SHOWS): a message box comes up as the main window is
// first shown, after the hand-over and before the program runs its event loop.
void boxAsTheWindowShows()
{
    class Box : public QObject
    {
    public:
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && dynamic_cast<Window1 *>(watched)) {
                qApp->removeEventFilter(this);
                deleteLater();
                platform::message(QStringLiteral("Told to say something as the window opens."));
            }
            return false;
        }
    };
    qAddPreRoutine([] { qApp->installEventFilter(new Box(qApp)); });
}

// What the test tells the program, a line at a time on standard input, done on its event loop as the
// user does it: "quit" chooses File > Quit, "clear" the recent submenu's "Clear Menu", "dark" checks
// "No Dark Mode", "run" chooses a region and presses the run button, "open" opens the open dialog and
// "message" shows a message box (each the real one, which says "modal" once it is up), "signal, then a
// message" sends the program a SIGTERM and asks for the message at once; "list" prints the recent list
// it holds, "has <path>" a line; "ready" prints "ready" once the program runs its event loop; "search
// <text>" types a region search and prints "searched with the focus" while the field keeps it; "close"
// closes the main window, "close all" every window that is open; "check" chooses "Check for update"; "fill errors" fills standard error made a
// pipe (errorsToAPipe) and says "full".
void takeCommands()
{
    std::thread([] {
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            const QByteArray command = QByteArray(line).trimmed();
            while (!QCoreApplication::instance())
                QThread::msleep(10);
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, [command] {
                    if (command == "ready") {
                        std::printf("ready\n");
                        std::fflush(stdout);
                    }
                    if (command == "quit")
                        App::instance()->MenuBar()->entry(QStringLiteral("FileQuit"))->trigger();
                    if (command == "clear")
                        for (QAction *item : OWRecentItems::myMenu()->actions())
                            if (OWRecentItems::isClearItem(item))
                                item->trigger();
                    if (command == "list") {
                        for (const QString &path : RecentList::instance().paths())
                            std::printf("has %s\n", QFile::encodeName(path).constData());
                        std::fflush(stdout);
                    }
                    if (command == "dark")
                        Window1::instance()->CheckBoxDarkMode->setChecked(true);
                    if (command.startsWith("search ")) {
                        // Typed into the region search and sent with Return; the field keeps the focus.
                        ui::SearchField *field = Window1::instance()->SearchField1;
                        field->window()->activateWindow();
                        if (!QTest::qWaitForWindowActive(field->window(), 60000))
                            std::printf("not active\n");
                        field->setFocus(Qt::MouseFocusReason);
                        field->clear();
                        QTest::keyClicks(field, QString::fromUtf8(command.mid(7)));
                        QTest::keyClick(field, Qt::Key_Return);
                        std::printf("searched%s\n", field->hasFocus() ? " with the focus" : "");
                        std::fflush(stdout);
                    }
                    if (command == "close")
                        Window1::instance()->close();
                    if (command == "close all")
                        for (QWidget *window : QApplication::topLevelWidgets())
                            if (window->isVisible())
                                window->close();
                    if (command == "check")
                        App::instance()->MenuBar()->entry(QStringLiteral("MnuCheckUpdate"))->trigger();
                    if (command == "fill errors") {
                        std::printf(fillErrors() ? "full\n" : "not full\n");
                        std::fflush(stdout);
                    }
                    if (command == "run") {
                        // A region of the list, so that the launch runs the tool that opens applications.
                        Window1 *window = Window1::instance();
                        window->LBRegionen->setSelectedRowIndex(window->LBRegionen->rowCount() - 1);
                        launcher::launchFromInterface(*window, nullptr);
                    }
                    if (command == "open" || command == "message" || command == "signal, then a message") {
                        platform::SystemDialogs real;
                        platform::ScopedFake<platform::Dialogs> shown(real);
                        announceModal();
                        // On this thread: the signal is noted before the message comes.
                        if (command == "signal, then a message")
                            ::raise(SIGTERM);
                        if (command == "open")
                            Window1::instance()->ImportApp();
                        else
                            platform::message(QStringLiteral("Told to say something."));
                    }
                }, Qt::QueuedConnection);
        }
    }).detach();
}

// The program prints "quitting" once its event loop is over and it takes no hand-over any more, however
// it ends: the printer is connected at the event loop's first turn, after what the program's start
// connects to its end and before what is connected later (a launch's wait).
void announceQuitting()
{
    qAddPreRoutine([] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
                std::printf("quitting\n");
                std::fflush(stdout);
            });
        }, Qt::QueuedConnection);
    });
}

// The whole program as main() runs it, its messages printed as they come; with --slow first, each
// application test costs a millisecond.
int runProgram(int argc, char **argv)
{
    // The end's time limit and a start's wait for the running program, far past what a busy machine
    // needs: a limit met because the machine is slow proves nothing. A test about a limit sets it
    // (PARLOMAT_TEST_END_LIMIT_MS, PARLOMAT_TEST_ANSWER_WAIT_MS).
    const auto limit = [](const char *variable, int otherwise) {
        bool number = false;
        const int ms = qEnvironmentVariableIntValue(variable, &number);
        return number ? ms : otherwise;
    };
    platform::setEndLimitMs(limit("PARLOMAT_TEST_END_LIMIT_MS", 120000));
    app::SingleInstance::setAnswerWaitMs(limit("PARLOMAT_TEST_ANSWER_WAIT_MS", 120000));
    testsupport::FakeDialogs dialogs;
    dialogs.onMessage = [](const QString &text) {
        std::printf("message: %s\n", text.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    std::optional<platform::ScopedFake<platform::Dialogs>> fakeDialogs;
    if (qEnvironmentVariableIsSet("PARLOMAT_TEST_SHOWN_DIALOGS"))
        announceEachModal();
    else
        fakeDialogs.emplace(dialogs);
    if (qEnvironmentVariableIsSet("PARLOMAT_TEST_BOX_AS_THE_WINDOW_SHOWS"))
        boxAsTheWindowShows();
    class SlowBundles : public platform::DesktopBundles
    {
    public:
        bool isApplication(const QString &path) override
        {
            QThread::usleep(1000);
            return DesktopBundles::isApplication(path);
        }
    } slow;
    const bool isSlow = argc > 2 && qstrcmp(argv[2], "--slow") == 0;
    std::optional<platform::ScopedFake<platform::Bundles>> fakeBundles;
    if (isSlow)
        fakeBundles.emplace(slow);
    // The program's name, then its documents.
    const int skip = isSlow ? 2 : 1;
    argv[skip] = argv[0];
    return startup::run(argc - skip, argv + skip);
}

// The same, told what the user does (takeCommands); at its end it prints the recent list it holds in
// memory, "listed <path>" a line, and a launch's pause prints "pause" as it begins. Started as --run
// --told, then --open and --defaults with the command lines that stand for those tools when given, then
// runProgram's arguments.
int runToldProgram(int argc, char **argv)
{
    launch::Tools replaced = launch::tools();
    bool replacing = false;
    while (argc > 4 && (qstrcmp(argv[3], "--open") == 0 || qstrcmp(argv[3], "--defaults") == 0)) {
        (qstrcmp(argv[3], "--open") == 0 ? replaced.open : replaced.defaults) = QString::fromLocal8Bit(argv[4]);
        replacing = true;
        std::copy(argv + 5, argv + argc, argv + 3);
        argc -= 2;
    }
    std::optional<launch::ScopedTools> tools;
    if (replacing)
        tools.emplace(replaced);
    class SaidSleep : public platform::SystemSleep
    {
    public:
        void sleep(int milliseconds, QObject *context, std::function<void()> then) override
        {
            std::printf("pause\n");
            std::fflush(stdout);
            SystemSleep::sleep(milliseconds, context, std::move(then));
        }
    } said;
    platform::ScopedFake<platform::Sleep> saying(said);
    std::copy(argv + 3, argv + argc, argv + 2);
    takeCommands();
    announceQuitting();
    const int status = runProgram(argc - 1, argv);
    for (const QString &path : RecentList::instance().paths())
        std::printf("listed %s\n", QFile::encodeName(path).constData());
    std::fflush(stdout);
    platform::endAsSignalled();
    return status;
}

// A running program that launches a command through the shell runner, which lists the descriptors
// that the shell has: none may be this program's lock or socket.
int runDescriptors(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    app::SingleInstance single(QString::fromLocal8Bit(argv[2]));
    if (single.handOff({}, 0) != app::SingleInstance::HandOff::NoneRunning || !single.listen([](const QStringList &) {}))
        return 2;
    const auto targets = [](const QString &folder) {
        QSet<QString> found;
        for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            found << entry.symLinkTarget().section(QLatin1Char('/'), -1);
        return found;
    };
    // This program's own: the lock file and every socket.
    QSet<QString> own;
    for (const QString &target : targets(QStringLiteral("/proc/self/fd")))
        if (target.startsWith(QLatin1String("socket:")) || target == QFileInfo(single.lockPath()).fileName())
            own << target;
    if (own.size() < 2)
        return 3;
    platform::SystemShell shell;
    const QByteArray listed = shell.run(QStringLiteral("for f in /proc/$$/fd/*; do readlink \"$f\"; done")).output;
    QStringList inherited;
    for (const QByteArray &line : listed.split('\n'))
        if (own.contains(QFile::decodeName(line).section(QLatin1Char('/'), -1)))
            inherited << QFile::decodeName(line);
    std::printf("inherited: %s\n", inherited.isEmpty() ? "none" : qPrintable(inherited.join(QLatin1Char(' '))));
    return 0;
}

// A program whose end hangs: asked to end, it sleeps for a minute.
int runHangingEnd(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    platform::EndSignals endSignals;
    QObject::connect(&endSignals, &platform::EndSignals::endRequested, [] { QThread::sleep(60); });
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return application.exec();
}

// Starts a helper as this test starts its helpers (a program whose end hangs), prints its process id
// and waits a minute: killed meanwhile, it never ends that helper itself.
int runHelperStarter(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QProcess helper;
    prepare(helper, {});
    helper.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hanging-end")});
    if (!helper.waitForReadyRead(60000))
        return 2;
    std::printf("%lld\n", static_cast<long long>(helper.processId()));
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// Start-up's home without HOME: the folder Qt then takes as the home.
int runHome(int, char **)
{
    qunsetenv("HOME");
    if (!startup::settleHome())
        return 2;
    std::printf("%s\n", qPrintable(QDir::homePath()));
    return 0;
}

// For a test (PARLOMAT_TEST_TEARDOWN_WAITS): Qt's teardown of the application object waits, as it waits
// for its threads, until the file named is there (a minute at most), once it has printed "teardown".
void teardownWaits(const QByteArray &file)
{
    static QByteArray go;
    go = file;
    qAddPreRoutine([] {
        qAddPostRoutine([] {
            std::printf("teardown\n");
            std::fflush(stdout);
            for (int i = 0; i < 6000 && ::access(go.constData(), F_OK) != 0; ++i)
                ::usleep(10000);
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Set up as the test asked, while this process is single-threaded: name lookups through the files of
    // the folder named (DeadNameServer), standard error a pipe that nobody reads.
    if (const QByteArray folder = qgetenv("PARLOMAT_TEST_LOOKUPS"); !folder.isEmpty() && !lookUpThrough(folder))
        return 98;
    if (qEnvironmentVariableIsSet("PARLOMAT_TEST_ERRORS_TO_A_PIPE"))
        errorsToAPipe(qgetenv("PARLOMAT_TEST_ERRORS_TO_A_PIPE") == "full");
    if (const QByteArray limit = qgetenv("PARLOMAT_TEST_END_LIMIT_MS"); !limit.isEmpty())
        platform::setEndLimitMs(limit.toInt());
    if (const QByteArray file = qgetenv("PARLOMAT_TEST_TEARDOWN_WAITS"); !file.isEmpty())
        teardownWaits(file);
    if (argc > 2 && qstrcmp(argv[1], "--run") == 0 && qstrcmp(argv[2], "--told") == 0)
        return runToldProgram(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--run") == 0) {
        const int status = runProgram(argc, argv);
        platform::endAsSignalled();
        return status;
    }
    if (argc > 2 && qstrcmp(argv[1], "--fds") == 0)
        return runDescriptors(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--hanging-end") == 0)
        return runHangingEnd(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--starts-helper") == 0)
        return runHelperStarter(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--home") == 0)
        return runHome(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--start") == 0)
        return runStart(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "--app-start") == 0)
        return runAppStart(argc, argv);
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    const QStringList arguments = shardArguments(argc, argv);
    return arguments.isEmpty() ? 0 : QTest::qExec(&test, arguments);
}

#include "tst_singleinstance.moc"
