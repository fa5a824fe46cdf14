#include "peakmemory.h"

#include <QFile>

#include <malloc.h>

namespace testsupport {
namespace {
long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return 0;
}
} // namespace

long peakKiB()
{
    return statusKiB("VmHWM:");
}

bool resetPeak()
{
    // Memory freed earlier but still held by the allocator would be reused without a new peak.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

long residentKiB()
{
    return statusKiB("VmRSS:");
}
} // namespace testsupport
