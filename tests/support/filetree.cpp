/*
 * Builds fixture trees and takes snapshots of them. makeTree creates the folders and then the
 * empty files under root, and treeOf describes every entry below root, hidden and system ones
 * included, as one sortable line each.
 */
#include "filetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace testsupport {
bool makeTree(const QString &root, const QStringList &folders, const QStringList &files)
{
    // Folders come first so that files inside them can be created; mkpath also succeeds on a
    // folder that already exists.
    for (const QString &folder : folders)
        if (!QDir(root).mkpath(folder))
            return false;
    for (const QString &name : files) {
        // Opening for writing creates the file empty, or empties an existing one; the file closes
        // when it goes out of scope.
        QFile file(QDir(root).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}
QStringList treeOf(const QString &root)
{
    QStringList found;
    // The snapshot includes hidden and system entries, recursing through subfolders.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // Only regular files contribute bytes; folders, and files that cannot be opened, get an
        // empty hex field.
        const QByteArray bytes = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Each line reads "path modification-ms size hex", for example "/r/a <ms> 3 616263".
        found << path + QLatin1Char(' ')
                + QString::number(it.fileInfo().fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch())
                + QLatin1Char(' ') + QString::number(it.fileInfo().size()) + QLatin1Char(' ') + QString::fromLatin1(bytes.toHex());
    }
    // Iteration order is not fixed, so sorting lets two snapshots compare equal whenever their
    // contents match.
    found.sort();
    return found;
}

} // namespace testsupport
