#include "support/childprocess.h"

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {
bool endWithParent(pid_t parent)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // A parent that ended before the setting took hold sent nothing: the child was handed on already.
    return ::getppid() == parent;
}

void endWithThisTest(QProcess &process)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        if (!endWithParent(parent))
            ::_exit(127);
    });
}
} // namespace testsupport
