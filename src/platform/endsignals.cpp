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

// The socket pair: the handler writes into one end, the event loop reads the other. Made once and kept
// for the process: a handler may run at any moment, also after the EndSignals object (whose reading end
// is then no longer watched), and must never write into a descriptor that has since named another file.
int readEnd = -1;
std::atomic<int> writeEnd{-1};
struct sigaction previous[kCount];
bool installed[kCount] = {};
// The first signal, noted by the handler until the process's last step; whether the event loop has
// taken it.
std::atomic<int> first{0};
bool taken = false;
// The end's time limit, set going by the first signal or by an end without one, and the signal it ends
// the program as (none: with the status of that end). Made once for the process and never deleted: set
// going, it holds past the EndSignals object to the process's last step (the application object's
// teardown waits on Qt's threads), and a handler that sets it going at any moment sets a timer that exists.
timer_t bound {};
// Should the limit's message not get out (standard error a pipe that takes nothing more), this one ends
// the program a moment later all the same.
timer_t backstop {};
std::atomic<bool> haveBound{false};
std::atomic<bool> boundGoing{false};
std::atomic<int> boundBy{0};
std::atomic<int> boundStatus{1};
std::atomic<int> limitMs{EndSignals::kEndMs};
constexpr int kMessageMs = 250;

constexpr char kCutShort[] = "Ubrel Parlomat: the end took too long; ended at once\n";

void setTimer(timer_t timer, int ms)
{
    itimerspec when {};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = long(ms % 1000) * 1000000L;
    ::timer_settime(timer, 0, &when, nullptr);
}

// The signal's default action back (safe in a handler).
void restoreDefault(int number)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

// The signal's default action back, and nothing on this thread holds it off.
void takeDefault(int number)
{
    restoreDefault(number);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

[[noreturn]] void endNow(int number)
{
    // Only the program's own output: another stream (standard input read by another thread) may be
    // held for good. A stream that takes nothing more holds this up only until the end's limit.
    std::fflush(stdout);
    std::fflush(stderr);
    takeDefault(number);
    ::raise(number);
    ::_exit(128 + number);
}

[[noreturn]] void endAsBound()
{
    const int number = boundBy.load();
    if (number == 0)
        ::_exit(boundStatus.load());
    takeDefault(number);
    ::kill(::getpid(), number);
    ::pause();
    ::_exit(128 + number);
}

// On a thread of its own once the time limit is over: whatever the program still does, it ends as the
// first signal ends a program. The message may block for good; the backstop does not wait for it.
void onBound(sigval)
{
    setTimer(backstop, kMessageMs);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kCutShort, sizeof kCutShort - 1);
    endAsBound();
}

void onBackstop(sigval)
{
    endAsBound();
}

bool makeBound()
{
    sigevent event {};
    event.sigev_notify = SIGEV_THREAD;
    event.sigev_notify_function = onBound;
    sigevent second = event;
    second.sigev_notify_function = onBackstop;
    if (::timer_create(CLOCK_MONOTONIC, &event, &bound) != 0)
        return false;
    // Without its backstop the limit would wait on its message: none at all rather than one that hangs.
    if (::timer_create(CLOCK_MONOTONIC, &second, &backstop) != 0) {
        const int error = errno;
        ::timer_delete(bound);
        errno = error;
        return false;
    }
    return true;
}

// Sets the end's time limit going, once (safe in a handler).
void setBound()
{
    if (haveBound.load() && !boundGoing.exchange(true))
        setTimer(bound, limitMs.load());
}

extern "C" void onEndSignal(int number)
{
    const int saved = errno;
    int none = 0;
    if (first.compare_exchange_strong(none, number)) {
        // Also when an end without a signal has set the limit going: it then ends the program as this one.
        boundBy = number;
        setBound();
    }
    // Ctrl+C pressed again ends the program at once; a second hang-up or SIGTERM (a closed terminal, a
    // logout) is part of the same end.
    if (number == SIGINT)
        restoreDefault(SIGINT);
    const unsigned char byte = static_cast<unsigned char>(number);
    // A socket too full to take the byte already holds enough to end on.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(std::memory_order_relaxed), &byte, 1);
    errno = saved;
}

// Empties the socket pair.
void drain()
{
    if (readEnd < 0)
        return;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        return;
    }
}

// The signals get back what they had before the handlers took them.
void giveBack()
{
    for (size_t i = 0; i < kCount; ++i)
        if (installed[i]) {
            ::sigaction(kEndSignals[i], &previous[i], nullptr);
            installed[i] = false;
        }
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    first = 0;
    taken = false;
    static const bool made = [] {
        if (makeBound())
            return true;
        std::fprintf(stderr, "end signals: no time limit for the end: %s\n", std::strerror(errno));
        return false;
    }();
    haveBound = made;
    if (readEnd < 0) {
        int ends[2];
        // Closed on exec: nothing the program starts can write into it.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
            std::fprintf(stderr, "end signals: %s; a signal ends the program at once\n", std::strerror(errno));
            return;
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    drain();
    for (size_t i = 0; i < kCount; ++i) {
        if (installed[i])
            continue;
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
    // The handlers stay to the process's last step (endAsSignalled): a second signal during the rest of
    // the end, Qt's teardown included, changes nothing, and a first one sets the limit going.
    delete notifier_;
    drain();
}

void EndSignals::take()
{
    drain();
    const int number = first.load();
    if (number == 0 || taken)
        return;
    taken = true;
    emit endRequested(number);
}

void EndSignals::stop()
{
    take();
    if (notifier_)
        notifier_->setEnabled(false);
}

void setEndLimitMs(int ms)
{
    limitMs = ms;
}

int endLimitMs()
{
    return limitMs.load();
}

bool endRequested()
{
    return first.load() != 0;
}

void limitTheEnd(int status)
{
    boundStatus = status;
    setBound();
}

int endTimeLeftMs()
{
    if (!haveBound.load() || !boundGoing.load())
        return -1;
    itimerspec left {};
    if (::timer_gettime(bound, &left) != 0)
        return -1;
    return int(left.it_value.tv_sec * 1000 + left.it_value.tv_nsec / 1000000);
}

void forgetEnd()
{
    giveBack();
    if (haveBound.load()) {
        setTimer(bound, 0);
        setTimer(backstop, 0);
    }
    boundGoing = false;
    boundBy = 0;
    first = 0;
    taken = false;
}

void endAsSignalled()
{
    // Given back first: a signal from here on has its own action, one before was noted.
    giveBack();
    if (const int number = first.load(); number != 0)
        endNow(number);
}

} // namespace platform
