#include "platform/standardstreams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool openClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, so this one: those below it are open by now. Inherited by what the
        // program starts.
        int opened;
        do
            opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
        while (opened < 0 && errno == EINTR);
        if (opened < 0)
            return false;
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            ::close(opened);
            if (!moved)
                return false;
        }
    }
    return true;
}

} // namespace platform
