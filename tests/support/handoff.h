#pragma once
#include <QString>
#include <QStringList>

namespace testsupport {
// Hands paths over from another thread, as a second start of the program would, while this thread's
// event loop serves the running instance. True when the running instance took them within the wait
// given (long: a busy machine is no reason to give up).
bool handOffFromAnotherStart(const QString &name, const QStringList &paths, int timeoutMs = 60000);
} // namespace testsupport
