#pragma once
#include <QString>
#include <QStringList>

namespace testsupport {
// Creates the folders and empty files (paths relative to root) of a fixture; false when one fails.
bool makeTree(const QString &root, const QStringList &folders, const QStringList &files);
} // namespace testsupport
