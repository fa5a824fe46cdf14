#include "support/childprocess.h"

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
} // namespace testsupport
