#pragma once
#include "platform/registry.h"

namespace platform {

// A blocking wait on the calling thread; tests replace it so they need not wait.
class Sleep
{
public:
    virtual ~Sleep() = default;
    virtual void sleep(int milliseconds) = 0;
};

class SystemSleep : public Sleep
{
public:
    void sleep(int milliseconds) override;
};

inline void sleepFor(int milliseconds)
{
    get<Sleep>().sleep(milliseconds);
}

} // namespace platform
