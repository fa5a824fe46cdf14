/*
 * Supplies the registry's real Sleep, one static object made on first use, which waits on a Qt
 * single-shot timer.
 */
#include "platform/sleep.h"

#include <QTimer>

namespace platform {

template <>
Sleep &Registry<Sleep>::real()
{
    static SystemSleep sleep;
    return sleep;
}

void SystemSleep::sleep(int milliseconds, QObject *context, std::function<void()> then)
{
    // A negative wait is raised to 0, so then runs at a later turn of the event loop, never at
    // once.
    QTimer::singleShot(qMax(0, milliseconds), context, std::move(then));
}

} // namespace platform
