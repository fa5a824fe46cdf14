#pragma once
#include <QString>
#include <QStringList>

namespace testsupport {
// Creates the folders and empty files (paths relative to root) of a fixture; false when one fails.
bool makeTree(const QString &root, const QStringList &folders, const QStringList &files);
// Everything below root, each entry with its time, size and bytes, sorted: compare two to see that
// nothing there was created, changed or removed.
QStringList treeOf(const QString &root);
} // namespace testsupport
