#pragma once
#include "platform/registry.h"

#include <functional>

class QObject;

namespace platform {

// A wait that does not block: the event loop goes on, and then runs after the given time, unless
// context is destroyed first. Tests replace it so they need not wait.
class Sleep
{
public:
    virtual ~Sleep() = default;
    virtual void sleep(int milliseconds, QObject *context, std::function<void()> then) = 0;
};

class SystemSleep : public Sleep
{
public:
    void sleep(int milliseconds, QObject *context, std::function<void()> then) override;
};

inline void sleepFor(int milliseconds, QObject *context, std::function<void()> then)
{
    get<Sleep>().sleep(milliseconds, context, std::move(then));
}

} // namespace platform
