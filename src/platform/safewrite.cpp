#include "platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    result.state = FileRead::Refused;
    // Only a regular file: opening a pipe or a device would wait forever.
    if (!info.isFile())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return result;
    // One byte past the limit: a file that grows while it is read is still refused.
    QByteArray content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError || content.size() > maxSize)
        return result;
    result.state = FileRead::Read;
    result.content = std::move(content);
    return result;
}

bool writeWholeFile(const QString &path, const QByteArray &content, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("no file name"));
    // The file the content lands in: a managed dotfile is a link that must stay one.
    QFileInfo target(path);
    int depth = 0;
    while (target.isSymLink()) {
        if (++depth > kMaxLinkDepth)
            return fail(error, path + QStringLiteral(": too many levels of links"));
        target.setFile(target.symLinkTarget());
    }
    // The rename at the end would put a regular file in place of a pipe, a device or a socket.
    if (target.exists() && !target.isFile())
        return fail(error, target.filePath() + QStringLiteral(": not a regular file"));
    const QString finalPath = target.absoluteFilePath();
    if (!QDir().mkpath(target.absolutePath()))
        return fail(error, target.absolutePath() + QStringLiteral(": cannot create the folder"));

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
    return true;
}

} // namespace platform
