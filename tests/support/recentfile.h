#pragma once
#include <QStringList>

namespace testsupport {
// Writes the recent-applications file naming paths, newest first.
void writeRecentFile(const QStringList &paths);
}
