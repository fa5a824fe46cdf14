#pragma once
#include "support/patience.h"

#include <functional>

namespace testsupport {
// For a scenario outside QtTest's macros: runs the event loop until done() holds; false when the time
// is up first.
bool waitFor(const std::function<bool()> &done, int ms = kPatienceMs);
} // namespace testsupport
