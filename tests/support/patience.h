#pragma once
// How long a test waits for what it expects. A sanitizer build beside as many busy processes as the
// machine has cores takes many times its usual moment for anything, so a wait only ends a test that
// hangs: QtTest's QTRY_* macros, which give up after 5 s unless told otherwise, wait this long here
// too (and on failure twice as long again, to say how much longer would have done).
#include <QtTest/qtestcase.h>

namespace testsupport {
constexpr int kPatienceMs = 30000;
} // namespace testsupport

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, testsupport::kPatienceMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, testsupport::kPatienceMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, testsupport::kPatienceMs)
