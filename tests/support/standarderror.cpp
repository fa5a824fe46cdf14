/*
 * Captures descriptor 2 in a temporary file while work runs, then restores the descriptor and
 * reads the file back.
 */
#include "support/standarderror.h"

#include <cstdio>
#include <unistd.h>

namespace testsupport {

QByteArray standardErrorOf(const std::function<void()> &work)
{
    // Buffered output from before this call goes to the real standard error, not into the capture.
    std::fflush(stderr);
    FILE *kept = std::tmpfile();
    const int saved = ::dup(STDERR_FILENO);
    if (!kept || saved < 0 || ::dup2(::fileno(kept), STDERR_FILENO) < 0) {
        work();
        return "<standard error not kept>";
    }
    const auto restore = [saved] {
        // Flushes C's buffer into the file before the descriptor is switched back.
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    };
    try {
        work();
    } catch (...) {
        restore();
        std::fclose(kept);
        throw;
    }
    restore();
    QByteArray said;
    std::rewind(kept);
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, kept))
        said.append(buffer, qsizetype(n));
    std::fclose(kept);
    return said;
}

} // namespace testsupport
