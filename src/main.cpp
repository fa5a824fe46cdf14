#include "app/startup.h"
#include "platform/endsignals.h"

int main(int argc, char **argv)
{
    const int status = startup::run(argc, argv);
    // Ended by a signal: the caller (a shell, the session) learns so, as from a program that had none.
    platform::endAsSignalled();
    return status;
}
