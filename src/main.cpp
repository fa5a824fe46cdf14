#include "app/startup.h"
#include "platform/endsignals.h"

int main(int argc, char **argv)
{
    const int status = startup::run(argc, argv);
    // Ended by a signal: the caller (a shell, the session) learns so, as from any program it ends.
    platform::endAsSignalled();
    return status;
}
