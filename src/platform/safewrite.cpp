#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Deep enough for any real chain of links; a loop ends here too.
constexpr int kMaxLinkDepth = 40;

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// What path leads to through every link; false for a loop or a chain too long.
bool followLinks(const QString &path, QFileInfo *target, bool *linked = nullptr)
{
    *target = QFileInfo(path);
    int depth = 0;
    while (target->isSymLink()) {
        if (++depth > kMaxLinkDepth)
            return false;
        target->setFile(target->symLinkTarget());
    }
    if (linked)
        *linked = depth > 0;
    return true;
}

// A save writes into ".<name>.parlomat-XXXXXX" (six letters or digits) beside the file and renames it
// over the file at the end; a process killed in between leaves that file behind. The name is ours
// alone, so the sweep never takes a file the user keeps there (a "<name>.backup", say).
const QString kSaveMark = QStringLiteral(".parlomat-");
constexpr int kSaveSuffix = 6;

QString saveNamePrefix(const QString &name)
{
    return QLatin1Char('.') + name + kSaveMark;
}

bool isSaveLeftover(const QString &entry, const QString &name)
{
    const QString prefix = saveNamePrefix(name);
    if (entry.size() != prefix.size() + kSaveSuffix || !entry.startsWith(prefix))
        return false;
    return std::all_of(entry.cbegin() + prefix.size(), entry.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A new file of our own beside finalPath, opened for writing; -1 with errno set when none was made.
int createSaveFile(const QString &finalPath, mode_t mode, QByteArray *local)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo file(finalPath);
    const QString prefix = file.absolutePath() + QLatin1Char('/') + saveNamePrefix(file.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < kSaveSuffix; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        *local = QFile::encodeName(name);
        const int fd = ::open(local->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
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

void removeSaveLeftovers(const QString &finalPath)
{
    const QFileInfo file(finalPath);
    const QString name = file.fileName();
    const QDir folder = file.absoluteDir();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (!isSaveLeftover(entry, name))
            continue;
        const QByteArray local = QFile::encodeName(folder.filePath(entry));
        struct stat info = {};
        // Only plain files of our own: never a link, never another user's file.
        if (::lstat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlink(local.constData());
    }
}

} // namespace

FileRead readWholeFile(const QString &path, qint64 maxSize)
{
    FileRead result;
    if (path.isEmpty())
        return result;
    const QFileInfo info(path);
    if (!info.exists()) {
        // A link whose target is missing still stands in the file's place, but holds nothing.
        return result;
    }
    // Only a regular file: opening a pipe or a device would wait forever.
    if (!info.isFile()) {
        result.state = FileRead::Refused;
        return result;
    }
    result.state = FileRead::Unreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return result;
    const qint64 expected = file.size();
    if (expected > maxSize)
        return result;
    QByteArray content(expected, Qt::Uninitialized);
    qint64 got = 0;
    while (got < expected) {
        const qint64 n = file.read(content.data() + got, expected - got);
        if (n < 0)
            return result;
        if (n == 0)
            break;
        got += n;
    }
    content.truncate(got);
    // A file that grows while it is read (or one that tells no size, as under /proc) is read on in
    // small steps up to one byte past the limit, and then refused.
    char chunk[16 * 1024];
    for (;;) {
        const qint64 n = file.read(chunk, std::min<qint64>(sizeof chunk, maxSize + 1 - content.size()));
        if (n < 0)
            return result;
        if (n == 0)
            break;
        content.append(chunk, n);
        if (content.size() > maxSize)
            return result;
    }
    result.state = FileRead::Read;
    result.content = std::move(content);
    return result;
}

bool writeWholeFile(const QString &path, const QByteArray &content, QString *error, Writer writer)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // The file the content lands in: a managed dotfile is a link that must stay one.
    QFileInfo target;
    bool linked = false;
    if (!followLinks(path, &target, &linked))
        return fail(error, path + QStringLiteral(": too many levels of links"));
    // The rename at the end would put a regular file in place of a pipe, a device or a socket.
    if (target.exists() && !target.isFile())
        return fail(error, target.filePath() + QStringLiteral(": not a regular file"));
    const QString finalPath = target.absoluteFilePath();
    // Our own folder is made when missing; a link leads somewhere that is not ours to build.
    if (linked) {
        if (!QFileInfo(target.absolutePath()).isDir())
            return fail(error, target.absolutePath() + QStringLiteral(": the folder the link leads to is missing"));
    } else if (!QDir().mkpath(target.absolutePath())) {
        return fail(error, target.absolutePath() + QStringLiteral(": cannot create the folder"));
    }

    // The new file reads as the old one did; a new one takes what the umask leaves of rw for all.
    const QByteArray finalLocal = QFile::encodeName(finalPath);
    struct stat old = {};
    const bool replacing = ::stat(finalLocal.constData(), &old) == 0;
    const mode_t mode = replacing ? (old.st_mode & 0777) : 0666;
    QByteArray temporary;
    const int fd = createSaveFile(finalPath, mode, &temporary);
    if (fd < 0)
        return fail(error, finalPath + QStringLiteral(": cannot create a file beside it: ") + systemError());
    // The old content stays in place until the new one is whole and on disk; then one rename swaps them.
    bool written = (!replacing || ::fchmod(fd, mode) == 0) && writeAll(fd, content) && ::fsync(fd) == 0;
    QString reason = written ? QString() : systemError();
    if (::close(fd) != 0 && written) {
        written = false;
        reason = systemError();
    }
    if (written && ::rename(temporary.constData(), finalLocal.constData()) != 0) {
        written = false;
        reason = systemError();
    }
    if (!written) {
        ::unlink(temporary.constData());
        return fail(error, finalPath + QStringLiteral(": ") + reason);
    }
    if (writer == Writer::Ours)
        removeSaveLeftovers(finalPath);
    return true;
}

QString keptAsidePath(const QString &file)
{
    return file + QStringLiteral(".unreadable");
}

bool keepAside(const QString &path, QString *error)
{
    QFileInfo target;
    if (!followLinks(path, &target))
        return fail(error, path + QStringLiteral(": too many levels of links"));
    if (!target.exists())
        return true;
    if (!target.isFile())
        return fail(error, target.filePath() + QStringLiteral(": not a regular file"));
    const QString from = target.absoluteFilePath();
    const QString to = keptAsidePath(from);
    // A rename: the bytes stay as they are, even those we may not read.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(error, from + QStringLiteral(": cannot move it to ") + to + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

} // namespace platform
