#include "filetree.h"

#include <QDir>
#include <QFile>

namespace testsupport {
bool makeTree(const QString &root, const QStringList &folders, const QStringList &files)
{
    for (const QString &folder : folders)
        if (!QDir(root).mkpath(folder))
            return false;
    for (const QString &name : files) {
        QFile file(QDir(root).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}
} // namespace testsupport
