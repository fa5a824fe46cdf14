#include "platform/endsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kCount = std::size(kEndSignals);

// The socket pair: the handler writes into one end, the event loop reads the other.
int readEnd = -1;
std::atomic<int> writeEnd{-1};
struct sigaction previous[kCount];
bool installed[kCount] = {};
// The signal that asked the program to end, while the handlers are there; the one that ended it, for
// endAsSignalled().
std::atomic<int> taken{0};
std::atomic<int> endedBy{0};
bool stopped = false;

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe here. A socket too full to take the byte already holds enough to end on.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(std::memory_order_relaxed), &byte, 1);
    errno = saved;
}

// The signals that were not ignored at start get their default action: one now ends the program.
void takeDefaults()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCount; ++i)
        if (installed[i])
            ::sigaction(kEndSignals[i], &action, nullptr);
}

// What the handler has written: the first signal, 0 when none came.
int readSignals()
{
    if (readEnd < 0)
        return 0;
    int first = 0;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
        if (n > 0) {
            if (first == 0)
                first = bytes[0];
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return first;
    }
}

// The same signal again kEndMs from now: with its default action back it ends the program, whatever the
// end still waits for.
void boundTheEnd(int number)
{
    sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = number;
    timer_t timer {};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        std::fprintf(stderr, "end signals: no time limit for the end: %s\n", std::strerror(errno));
        return;
    }
    itimerspec when {};
    when.it_value.tv_sec = EndSignals::kEndMs / 1000;
    when.it_value.tv_nsec = long(EndSignals::kEndMs % 1000) * 1000000L;
    ::timer_settime(timer, 0, &when, nullptr);
}

[[noreturn]] void endNow(int number)
{
    std::fflush(nullptr);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number);
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    taken = 0;
    endedBy = 0;
    stopped = false;
    int ends[2];
    // Closed on exec: nothing the program starts can write into it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        std::fprintf(stderr, "end signals: %s; a signal ends the program at once\n", std::strerror(errno));
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    for (size_t i = 0; i < kCount; ++i) {
        struct sigaction found {};
        // Ignored by whoever started the program: it stays so (nohup, a shell's background job).
        if (::sigaction(kEndSignals[i], nullptr, &found) != 0
            || (!(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN))
            continue;
        struct sigaction action {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // Calls under way in other threads go on rather than fail with EINTR.
        action.sa_flags = SA_RESTART;
        installed[i] = ::sigaction(kEndSignals[i], &action, &previous[i]) == 0;
    }
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::take);
}

EndSignals::~EndSignals()
{
    if (const int number = readSignals(); number != 0 && taken == 0)
        taken = number;
    endedBy = taken.exchange(0);
    for (size_t i = 0; i < kCount; ++i)
        if (installed[i]) {
            ::sigaction(kEndSignals[i], &previous[i], nullptr);
            installed[i] = false;
        }
    delete notifier_;
    if (readEnd >= 0) {
        ::close(writeEnd.exchange(-1));
        ::close(readEnd);
        readEnd = -1;
    }
}

void EndSignals::take()
{
    const int number = readSignals();
    if (number == 0)
        return;
    // Written in the moment before the default actions came back: a second signal.
    if (taken != 0)
        endNow(number);
    taken = number;
    takeDefaults();
    boundTheEnd(number);
    emit endRequested(number);
}

void EndSignals::stop()
{
    take();
    if (stopped)
        return;
    stopped = true;
    if (notifier_)
        notifier_->setEnabled(false);
    takeDefaults();
}

bool endRequested()
{
    if (taken != 0)
        return true;
    if (readEnd < 0)
        return false;
    char byte;
    return ::recv(readEnd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
}

void endAsSignalled()
{
    if (const int number = endedBy; number != 0)
        endNow(number);
}

} // namespace platform
