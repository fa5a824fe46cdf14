/*
 * Creates special file-system entries for tests through POSIX calls: named pipes, symbolic links
 * whose text is resolved from the file's folder, and files the owner cannot read. isPipe inspects
 * the path itself without following links.
 */
#include "support/filekinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace testsupport {

bool makePipe(const QString &path)
{
    // mkfifo fails when anything exists at the path, so an old file or link is removed first.
    QFile::remove(path);
    // Mode 0600 limits the pipe to its owner.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool isPipe(const QString &path)
{
    struct stat info = {};
    // lstat, not stat, is used so that a link pointing to a pipe reads false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

namespace {
bool writeTo(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // Truncate keeps a shorter content from leaving old bytes behind, and a short write counts as
    // failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}
} // namespace

bool plantInPlace(const QString &kind, const QString &file, const QString &linkText, const QByteArray &content)
{
    // The target is linkText resolved against the file's folder, as the link itself will resolve
    // it. For file /t/a.txt and linkText real, the target is /t/real.
    const QString target = QDir(QFileInfo(file).absolutePath()).filePath(linkText);
    if (kind == QLatin1String("pipe"))
        return makePipe(file);
    if (kind == QLatin1String("link to a pipe"))
        return makePipe(target) && QFile::link(linkText, file);
    if (kind == QLatin1String("link to a file"))
        return writeTo(target, content) && QFile::link(linkText, file);
    if (!writeTo(file, content))
        return false;
    // Only "no permission to read" changes the mode, to owner-write only. Every other unlisted
    // kind stays a plain file holding content.
    return kind != QLatin1String("no permission to read") || QFile::setPermissions(file, QFileDevice::WriteOwner);
}

} // namespace testsupport
