#include "platform/errors.h"

#include <QMutex>
#include <QSet>

#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace platform {

void sayOnce(const QString &key, const QString &text)
{
    static QMutex mutex;
    static QSet<QString> said;
    const QMutexLocker locker(&mutex);
    if (said.contains(key))
        return;
    said.insert(key);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void sayWithoutWaiting(const QByteArray &line)
{
    pollfd error {STDERR_FILENO, POLLOUT, 0};
    // Ready for writing, a pipe takes a line shorter than PIPE_BUF whole without waiting.
    if (::poll(&error, 1, 0) != 1 || !(error.revents & POLLOUT))
        return;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}
} // namespace platform
