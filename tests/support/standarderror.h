#pragma once
#include <QByteArray>

#include <functional>

namespace testsupport {
// What work writes on this process's standard error (the descriptor itself, so C's stderr too), kept
// from the test's own output.
QByteArray standardErrorOf(const std::function<void()> &work);
} // namespace testsupport
