#pragma once
#include <QDebug>
#include <exception>

namespace ui {

// Runs an entry point from the event loop so that no exception escapes into Qt: the error is reported
// on standard error and the program keeps the state the earlier steps left. False when f threw.
template <class F>
bool guarded(const char *where, F &&f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception &e) {
        qCritical("%s: %s", where, e.what());
    } catch (...) {
        qCritical("%s: unknown error", where);
    }
    return false;
}

} // namespace ui
