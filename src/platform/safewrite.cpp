#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// QSaveFile writes into "<name>.XXXXXX" (six letters or digits) beside the file and renames it at the
// end; a process killed in between leaves that file behind.
bool isSaveLeftover(const QString &entry, const QString &name)
{
    if (entry.size() != name.size() + 7 || !entry.startsWith(name) || entry.at(name.size()) != QLatin1Char('.'))
        return false;
    return std::all_of(entry.cbegin() + name.size() + 1, entry.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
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

    QSaveFile file(finalPath);
    // Unbuffered: a short write (disk full, size limit) shows in write()'s count. Through the buffer
    // Qt 6.4 drops it at commit and would put a cut-off file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(error, finalPath + QStringLiteral(": ") + file.errorString());
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(error, finalPath + QStringLiteral(": ") + reason);
    }
    if (!file.commit())
        return fail(error, finalPath + QStringLiteral(": ") + file.errorString());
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
