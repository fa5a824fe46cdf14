#include "platform/sleep.h"

#include <QThread>

namespace platform {

template <>
Sleep &Registry<Sleep>::real()
{
    static SystemSleep sleep;
    return sleep;
}

void SystemSleep::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace platform
