#include "platform/userfolders.h"

#include "identity.h"
#include "platform/errors.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                            "TMPDIR"};

// The one rule for a variable that names a folder: a path from the root, or nothing. (Not
// QDir::isAbsolutePath, which also takes Qt's ":/" resource names.)
bool countsAsSet(const QByteArray &value)
{
    return value.startsWith('/');
}

QByteArray absoluteBytes(const char *variable)
{
    const QByteArray value = qgetenv(variable);
    return countsAsSet(value) ? value : QByteArray();
}

QString absoluteOrNothing(const char *variable)
{
    return QFile::decodeName(absoluteBytes(variable));
}

// Asked from the desktop list's own thread too.
void sayOnce(const QString &key, const QByteArray &text)
{
    platform::sayOnce(key, QLatin1String(identity::kApplicationName) + QStringLiteral(": ") + QFile::decodeName(text));
}

// stored: the program keeps files there, and the user hears when it cannot (the cache only holds a
// socket's folder, which has other places).
QString underHome(const char *variable, const char *inside, bool stored)
{
    if (const QString value = absoluteOrNothing(variable); !value.isEmpty())
        return value;
    const QString home = absoluteOrNothing("HOME");
    if (home.isEmpty()) {
        if (stored)
            sayOnce(QStringLiteral("HOME"), "HOME (\"" + qgetenv("HOME")
                              + "\") is no absolute path: the settings and recent lists that belong under it are not stored");
        return {};
    }
    return home + QLatin1Char('/') + QLatin1String(inside);
}

} // namespace

QString configHome()
{
    return underHome("XDG_CONFIG_HOME", ".config", true);
}

QString dataHome()
{
    return underHome("XDG_DATA_HOME", ".local/share", true);
}

QString cacheHome()
{
    return underHome("XDG_CACHE_HOME", ".cache", false);
}

Way runtimeDir()
{
    Way way;
    way.kind = Way::Missing;
    const QString runtime = absoluteOrNothing("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return way;
    // A socket's path is text to Qt: a folder whose name is not cannot hold the program's.
    if (!isExactText(runtime)) {
        sayOnce(QStringLiteral("XDG_RUNTIME_DIR"), "XDG_RUNTIME_DIR (" + absoluteBytes("XDG_RUNTIME_DIR")
                          + ") is no UTF-8 text; the program listens elsewhere");
        way.kind = Way::Refused;
        return way;
    }
    // Walked as the way to any of our files is (root enters no user's runtime folder), and judged on the
    // folder reached: anyone who can write into it could put a socket of theirs where the program's is
    // looked for.
    way = followWay(runtime);
    struct stat info {};
    if (way.kind == Way::Ours && ::fstat(way.open->fd(), &info) == 0 && info.st_uid == ::geteuid()
        && (info.st_mode & 022) == 0)
        return way;
    if (!way.told)
        sayOnce(QStringLiteral("XDG_RUNTIME_DIR"), "XDG_RUNTIME_DIR (" + QFile::encodeName(runtime)
                          + ") is no folder of this user's that only this user can write into; the program listens elsewhere");
    way.kind = Way::Refused;
    way.open.reset();
    return way;
}

QByteArray pathBytes(const QString &path)
{
    // The folders above are the values' text with what follows appended: the longest value that begins
    // the path gives its bytes back (a value that is text among them: a folder named with U+FFFD itself).
    QByteArray value;
    qsizetype length = 0;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QByteArray bytes = absoluteBytes(variable);
        const QString text = QFile::decodeName(bytes);
        if (text.size() <= length)
            continue;
        if (path == text || path.startsWith(text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/'))) {
            value = bytes;
            length = text.size();
        }
    }
    return value + QFile::encodeName(path.mid(length));
}

bool isExactText(const QString &path)
{
    return QFile::encodeName(path) == pathBytes(path);
}

void dropUnsetFolders()
{
    for (const char *variable : kFolderVariables)
        if (qEnvironmentVariableIsSet(variable) && !countsAsSet(qgetenv(variable)))
            qunsetenv(variable);
}

} // namespace platform
