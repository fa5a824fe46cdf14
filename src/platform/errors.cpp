#include "platform/errors.h"

#include <QMutex>
#include <QSet>

#include <cstdio>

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

} // namespace platform
